// The generated table itself: every key answered in all five languages with
// the same parameters, and the rules that the texts follow.
#include "lib/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace table_test {

using namespace mer::l10n;

// formsOf() finds stored texts only through this list, so a form missing here would escape all the
// checks built on it.
const PluralForm kForms[] = {PluralForm::zero, PluralForm::one, PluralForm::two,
                             PluralForm::few,  PluralForm::many, PluralForm::other};

// Gives a label such as "cancel [fr]" for the lists of offenders.
QString where(const KeyInfo& info, Lang lang) {
    return info.name + QStringLiteral(" [") + languageTag(lang) + u']';
}

// All stored forms of a key in a language.
QList<QStringView> formsOf(Lang lang, int key) {
    QList<QStringView> out;
    // Asks for a template only where the mask offers the form. The list holds views, not copies,
    // so it must not outlive the texts.
    for (PluralForm f : kForms)
        if (offeredForms(lang, key) & formBit(f)) out.append(formTemplate(lang, key, f));
    return out;
}

// The parameter indexes a text inserts.
QSet<int> placeholders(QStringView text) {
    QSet<int> out;
    // A parameter's place is marked by a single character, and placeholderIndex is negative for
    // ordinary ones. Being a set, the result counts a parameter once even if the text inserts it
    // twice.
    for (QChar c : text)
        if (placeholderIndex(c) >= 0) out.insert(placeholderIndex(c));
    return out;
}

// Tests collect their offenders and fail once at the end, so a single run lists all of them.
QString report(const QStringList& offenders) {
    return QString::number(offenders.size()) + QStringLiteral(" offending:\n  ") + offenders.join(u"\n  ");
}

bool isPending(const KeyInfo& info, Lang lang) { return info.pendingLanguages.contains(lang); }

// Checks the structure that the other tests and the message calls lean on: unique names that lead
// back to their index, an "other" form in each language, and the same required parameters
// everywhere.
TEST(L10nTable, EveryKeyHasAllLanguagesWithTheSameParameters) {
    // With an empty table the loops below would run zero times and the test would pass without
    // checking anything.
    ASSERT_GT(keyCount(), 0);
    QStringList offenders;
    QSet<QString> names;
    for (int key = 0; key < keyCount(); ++key) {
        const KeyInfo info = keyInfo(key);
        if (names.contains(info.name)) offenders << info.name + QStringLiteral(" appears twice");
        names.insert(info.name);
        if (keyIndex(info.name) != key) offenders << info.name + QStringLiteral(" is not found by name");
        if (!info.pendingLanguages.isEmpty())
            offenders << info.name + QStringLiteral(" is still pending in some language");
        QSet<int> required;
        for (int i = 0; i < info.params.size(); ++i)
            if (!info.params[i].mayBeOmitted) required.insert(i);
        for (int l = 0; l < kLanguageCount; ++l) {
            const Lang lang = Lang(l);
            const FormMask offered = offeredForms(lang, key);
            // "other" is the last form that the choice falls back to, so without it some count
            // could end with no text.
            if (!(offered & formBit(PluralForm::other))) offenders << where(info, lang) + QStringLiteral(" has no other form");
            // Without a plural parameter nothing could select another form, so the mask must be
            // exactly "other".
            if (info.pluralParam < 0 && offered != formBit(PluralForm::other))
                offenders << where(info, lang) + QStringLiteral(" has plural forms but is not plural");
            QSet<int> used;
            // Parameters are gathered over all forms of the language. A "one" form may thus spell
            // out its number, provided another form inserts the count.
            for (QStringView form : formsOf(lang, key)) used |= placeholders(form);
            for (int p : used)
                if (p >= info.params.size()) offenders << where(info, lang) + QStringLiteral(" inserts an unknown parameter");
            // Tests that required is a subset of used; a parameter that may be omitted can appear
            // or not.
            if (!used.contains(required))
                offenders << where(info, lang) + QStringLiteral(" does not insert every parameter");
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << report(offenders).toStdString();
}

TEST(L10nTable, FixedTextsAreReturnedWithoutCopying) {
    const auto en = mer::lookupAppLocalizations(u"en");
    const QString a = en->cancel();
    const QString b = en->cancel();
    EXPECT_EQ(a, u"Cancel");
    // Both strings are still alive here, so equal addresses mean shared characters and not a freed
    // buffer used again.
    EXPECT_EQ(a.constData(), b.constData()) << "a fixed text points into the constant table";
}

// ---- Text rules ------------------------------------------------------------

TEST(L10nTextRules, NoEmptyText) {
    QStringList offenders;
    for (int key = 0; key < keyCount(); ++key)
        for (int l = 0; l < kLanguageCount; ++l)
            for (QStringView form : formsOf(Lang(l), key))
                if (form.trimmed().isEmpty()) offenders << where(keyInfo(key), Lang(l));
    EXPECT_TRUE(offenders.isEmpty()) << report(offenders).toStdString();
}

TEST(L10nTextRules, ProductNameStaysInLatinLetters) {
    QStringList offenders;
    for (int key = 0; key < keyCount(); ++key) {
        bool named = false;
        // One English form with the name is enough to bind the key, and one form with it is enough
        // to satisfy each language. Plural forms that leave the name out are therefore accepted.
        for (QStringView form : formsOf(Lang::en, key)) named |= form.contains(u"Mervane");
        if (!named) continue;
        const KeyInfo info = keyInfo(key);
        for (int l = 0; l < kLanguageCount; ++l) {
            if (isPending(info, Lang(l))) continue;
            bool has = false;
            for (QStringView form : formsOf(Lang(l), key)) has |= form.contains(u"Mervane");
            if (!has) offenders << where(info, Lang(l));
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << report(offenders).toStdString();
}

// French puts a blank before ? ! : ; and inside « ». The check is narrow: it
// flags the mark only right after a letter, digit or inserted value and when
// it ends a clause (blank, end or line break follows), so times ("10:30"),
// addresses ("https://") and queries ("?a=1") pass.
TEST(L10nTextRules, FrenchSpacingBeforeDoublePunctuation) {
    // The range \x{10}-\x{1F} stands for inserted values. "Quoi?" is flagged, "Quoi ?" is not.
    static const QRegularExpression tight(QStringLiteral(R"([\p{L}\p{N}\x{10}-\x{1F}][?!:;](?=\s|$))"));
    // Flags an opening mark with no blank after it or a closing mark with no blank before it, as
    // in «mot».
    static const QRegularExpression quotes(QStringLiteral(R"(«(?!\s)|(?<!\s)»)"));
    QStringList offenders;
    for (int key = 0; key < keyCount(); ++key) {
        const KeyInfo info = keyInfo(key);
        if (isPending(info, Lang::fr)) continue;
        for (QStringView form : formsOf(Lang::fr, key)) {
            const QString text = form.toString();
            if (tight.match(text).hasMatch() || quotes.match(text).hasMatch()) {
                offenders << info.name + QStringLiteral(": ") + text;
                // One bad form is enough; the key is listed once.
                break;
            }
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << report(offenders).toStdString();
}

// French counts 0 in the "one" category, so a one form that a count of 0 can
// reach must insert the count rather than spell "1".
TEST(L10nTextRules, FrenchOneFormServesZeroToo) {
    QStringList offenders;
    for (int key = 0; key < keyCount(); ++key) {
        const KeyInfo info = keyInfo(key);
        if (info.pluralParam < 0 || isPending(info, Lang::fr)) continue;
        const FormMask offered = offeredForms(Lang::fr, key);
        // Without a "one" form a count of 0 goes to "other", and with a "zero" form that exact
        // form takes it. In both cases 0 never reaches "one".
        if (!(offered & formBit(PluralForm::one)) || (offered & formBit(PluralForm::zero))) continue;
        // A fixed "1 jour" would be shown for 0 days as well, so the text must insert the count.
        if (!placeholders(formTemplate(Lang::fr, key, PluralForm::one)).contains(info.pluralParam))
            offenders << info.name;
    }
    EXPECT_TRUE(offenders.isEmpty()) << report(offenders).toStdString();
}

TEST(L10nTextRules, ListsHaveTheSameNumberOfItemsInEveryLanguage) {
    QStringList offenders;
    for (int key = 0; key < keyCount(); ++key) {
        const KeyInfo info = keyInfo(key);
        if (info.pluralParam >= 0) continue;
        // Separators are counted, not items: "a|b|c" has two, hence the + 1 in the report. A text
        // that is no list has none, so its translations may not contain "|" either.
        const qsizetype items = formTemplate(Lang::en, key, PluralForm::other).count(u'|');
        for (int l = 0; l < kLanguageCount; ++l) {
            const qsizetype n = formTemplate(Lang(l), key, PluralForm::other).count(u'|');
            if (n != items)
                offenders << where(info, Lang(l)) + QStringLiteral(" has %1 items, English %2").arg(n + 1).arg(items + 1);
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << report(offenders).toStdString();
}

}  // namespace table_test
