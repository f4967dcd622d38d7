// Choosing a table for a locale, the delegate, and building messages.
#include "lib/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace lookup_test {

using mer::AppLocalizations;
using mer::L10nLocale;
using mer::lookupAppLocalizations;
using mer::UnsupportedLocaleError;
using mer::l10n::Lang;

// Each row checks both the tag and the class, so the right class with a wrong tag fails too.
// Script and country play no part in the choice: "fr_Latn_FR" and "fr_CA" give the same class, and
// "-" separates as well as "_", as in "es-419".
TEST(L10nLookup, PicksTheTableByLanguageCodeOnly) {
    struct Case {
        const char16_t* locale;
        const char* tag;
        // A std::type_info cannot be copied, so the row keeps a reference; the object that typeid
        // refers to lives until the program ends.
        const std::type_info& type;
    } cases[] = {
        {u"ar_EG", "ar", typeid(mer::AppLocalizationsAr)},
        {u"ar", "ar", typeid(mer::AppLocalizationsAr)},
        {u"ckb", "ckb", typeid(mer::AppLocalizationsCkb)},
        {u"ckb_IQ", "ckb", typeid(mer::AppLocalizationsCkb)},
        {u"en_US", "en", typeid(mer::AppLocalizationsEn)},
        {u"es-419", "es", typeid(mer::AppLocalizationsEs)},
        {u"fr_CA", "fr", typeid(mer::AppLocalizationsFr)},
        {u"fr_Latn_FR", "fr", typeid(mer::AppLocalizationsFr)},
    };
    for (const Case& c : cases) {
        const auto table = lookupAppLocalizations(QStringView(c.locale));
        // Stops the test before a null table would be dereferenced below.
        ASSERT_TRUE(table) << QStringView(c.locale).toString().toStdString();
        EXPECT_EQ(table->localeTag().toStdString(), c.tag);
        // Applied to a reference to a polymorphic object, typeid gives the class of the object
        // itself, here the language's own class and not AppLocalizations.
        const auto& t = *table;
        EXPECT_EQ(typeid(t), c.type) << QStringView(c.locale).toString().toStdString();
    }
    // Every lookup makes a new table.
    EXPECT_NE(lookupAppLocalizations(u"en"), lookupAppLocalizations(u"en"));
}

// The message repeats the whole parsed locale, not just its language: "ku_IQ" keeps its country,
// and the old code "iw" is printed as "he". An empty locale fails like an unknown one, and "ku"
// does not fall back to the "ckb" table.
TEST(L10nLookup, UnsupportedLanguageFailsWithTheLocaleInTheMessage) {
    struct Case {
        const char16_t* locale;
        const char* printed;
    } cases[] = {{u"ku", "ku"}, {u"ku_IQ", "ku_IQ"}, {u"fa", "fa"}, {u"", ""}, {u"iw", "he"}};
    for (const Case& c : cases) {
        try {
            lookupAppLocalizations(QStringView(c.locale));
            // Reached only when the lookup returned. The failure is recorded without leaving the
            // loop, so the remaining locales are still tried.
            ADD_FAILURE() << "no failure for " << c.printed;
        } catch (const UnsupportedLocaleError& e) {
            const std::string expected =
                std::string("AppLocalizations.delegate failed to load unsupported locale \"") + c.printed + "\". ";
            // Only the first sentence is compared exactly. For a shorter message substr gives what
            // there is, so the comparison fails instead of throwing.
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
            EXPECT_GT(std::string(e.what()).size(), expected.size()) << "the second sentence is missing";
        }
    }
}

TEST(L10nLookup, DelegateSupportsTheFiveLanguagesAndLoadsAtOnce) {
    const auto& delegate = AppLocalizations::delegate();
    // Compares addresses: both calls must give one shared delegate.
    EXPECT_EQ(&delegate, &AppLocalizations::delegate());
    EXPECT_EQ(AppLocalizations::supportedLanguageCodes(),
              QStringList({"ar", "ckb", "en", "es", "fr"}));
    EXPECT_TRUE(delegate.isSupported(L10nLocale::parse(u"fr_CA")));
    EXPECT_TRUE(delegate.isSupported(L10nLocale(QStringLiteral("ckb"))));
    EXPECT_FALSE(delegate.isSupported(L10nLocale::parse(u"ku")));
    EXPECT_FALSE(delegate.isSupported(L10nLocale::parse(u"kmr_TR")));
    EXPECT_FALSE(delegate.shouldReload(delegate));

    // The delegate ignores the country as the lookup does, so "ar_IQ" loads the plain "ar" table.
    const auto table = delegate.load(L10nLocale::parse(u"ar_IQ"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->localeTag(), u"ar");
    EXPECT_THROW(delegate.load(L10nLocale::parse(u"ku")), UnsupportedLocaleError);
}

// Either separator is read and the letter case is normalised, so "zh-hant-tw" prints as
// "zh_Hant_TW". A part that is absent leaves no separator behind, as "ckb" shows.
TEST(L10nLocaleParse, ReadsLanguageScriptAndCountry) {
    EXPECT_EQ(L10nLocale::parse(u"zh_Hant_TW").toString(), u"zh_Hant_TW");
    EXPECT_EQ(L10nLocale::parse(u"zh-hant-tw").toString(), u"zh_Hant_TW");
    EXPECT_EQ(L10nLocale::parse(u"es-419").countryCode, u"419");
    EXPECT_EQ(L10nLocale::parse(u"in_ID").languageCode, u"id");
    EXPECT_EQ(L10nLocale::parse(u"ckb").toString(), u"ckb");
}

TEST(L10nMessages, FixedTextsAndMessagesInEveryLanguage) {
    const auto en = lookupAppLocalizations(u"en");
    const auto fr = lookupAppLocalizations(u"fr");
    const auto ar = lookupAppLocalizations(u"ar");
    EXPECT_EQ(en->cancel(), u"Cancel");
    EXPECT_EQ(en->delete_(), u"Delete");  // a key that is a C++ keyword
    EXPECT_EQ(en->unitKm(QStringLiteral("12,500")), u"12,500 km");
    EXPECT_EQ(ar->unitKm(QStringLiteral("7")), u"7 كم");
    // An empty text parameter leaves the fixed pieces side by side.
    EXPECT_EQ(en->unitKm(QString()), u" km");
    EXPECT_EQ(fr->unitKm(QString()), u" km");
}

// Every message inserts each of its arguments in every language: texts
// unchanged, whole numbers in plain ASCII digits (no grouping, "-" only when
// negative). Counts of plural messages are large so the form shows the count.
TEST(L10nMessages, EveryMessageInsertsItsArgumentsInEveryLanguage) {
    using namespace mer::l10n;
    for (int key = 0; key < keyCount(); ++key) {
        const KeyInfo info = keyInfo(key);
        if (info.params.isEmpty()) continue;
        // A million would reveal digit grouping, and -3 a lost or altered sign.
        for (qint64 number : {qint64(1000000), qint64(-3)}) {
            if (number < 0 && info.pluralParam >= 0) continue;  // counts are never negative
            QList<QString> texts;
            // Texts are made for number parameters as well, so that index i means the same
            // parameter in texts, args and info.params.
            for (const ParamInfo& p : info.params) texts.append(QStringLiteral("<%1>").arg(p.name));
            std::vector<Arg> args;
            for (int i = 0; i < info.params.size(); ++i)
                args.push_back(info.params[i].isNumber ? Arg(number) : Arg(texts[i]));
            for (int l = 0; l < kLanguageCount; ++l) {
                const QString out = formatKey(Lang(l), key, args);
                for (int i = 0; i < info.params.size(); ++i) {
                    // Such a parameter may be missing from a language's text on purpose, so its
                    // absence proves nothing.
                    if (info.params[i].mayBeOmitted) continue;
                    const QString expected = info.params[i].isNumber ? QString::number(number) : texts[i];
                    EXPECT_TRUE(out.contains(expected))
                        << info.name.toStdString() << " [" << languageTag(Lang(l)).toStdString()
                        << "] lacks " << expected.toStdString() << ": " << out.toStdString();
                }
            }
        }
    }
    // The loop takes its expected digits from QString::number, so their plain form is pinned here
    // on its own.
    EXPECT_EQ(QString::number(qint64(1000000)), u"1000000");
    EXPECT_EQ(QString::number(qint64(-3)), u"-3");
}

TEST(L10nMessages, MessagesCanBeBoundToTheirTable) {
    std::shared_ptr<const AppLocalizations> fr = lookupAppLocalizations(u"fr");
    std::function<QString(const QString&)> km = mer::bindMessage<&AppLocalizations::unitKm>(fr);
    fr.reset();  // the bound function keeps its table
    EXPECT_EQ(km(QStringLiteral("3")), u"3 km");
    // The table passed here is a temporary, so the later call works only if the bound function
    // owns it.
    std::function<QString()> cancel = mer::bindMessage<&AppLocalizations::cancel>(lookupAppLocalizations(u"es"));
    EXPECT_EQ(cancel(), u"Cancelar");
}

}  // namespace lookup_test
