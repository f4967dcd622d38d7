/*
 * Finds texts in the packed tables of text_table_data.h and fills in their arguments. A text is
 * addressed by language, key index and plural form: chooseForm settles the form, spanOf finds its
 * place, viewOf exposes the characters and buildMessage puts the arguments in. A bad key or a form
 * that is not offered travels through these steps as a null span and ends as an empty text, not as
 * an error.
 */
#include "lib/l10n/text_table.h"

#include "lib/l10n/text_table_data.h"

#include <QHash>

namespace mer::l10n {

namespace text_table_impl {

const data::FormSpan* spanOf(Lang lang, int key, PluralForm form) {
    if (key < 0 || key >= data::kKeyCount) return nullptr;
    // The low six bits of an entry say which forms exist, and the rest is the index of its first
    // span. Entry 674 is 10 * 64 + 34: spans start at 10, and forms 1 and 5 exist. Form 5 has one
    // offered form below it, so its span is 11.
    const quint32 entry = data::kEntries[key * kLanguageCount + int(lang)];
    const quint32 mask = entry & 0x3Fu;
    const unsigned bit = 1u << unsigned(form);
    if (!(mask & bit)) return nullptr;
    // The spans of the offered forms are stored in form order.
    const quint32 before = quint32(qPopulationCount(mask & (bit - 1)));
    return &data::kForms[(entry >> 6) + before];
}

QStringView viewOf(Lang lang, const data::FormSpan* span) {
    if (!span) return {};
    return QStringView(data::kTexts[int(lang)] + span->offset, qsizetype(span->length));
}

QString buildMessage(QStringView tmpl, std::span<const Arg> args) {
    QString out;
    out.reserve(tmpl.size() + 16 * qsizetype(args.size()));
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        // A placeholder is a single character. With one between "a" and "b" and the argument "X",
        // the result is "aXb". Inserted text is not scanned again, so placeholder characters
        // inside an argument stay as they are. A placeholder without an argument is dropped.
        const int p = placeholderIndex(tmpl[i]);
        if (p < 0) continue;
        out.append(tmpl.mid(runStart, i - runStart));
        if (p < int(args.size())) args[size_t(p)].appendTo(out);
        runStart = i + 1;
    }
    out.append(tmpl.mid(runStart));
    return out;
}

}  // namespace text_table_impl

QString languageTag(Lang lang) {
    switch (lang) {
    case Lang::ar: return QStringLiteral("ar");
    case Lang::ckb: return QStringLiteral("ckb");
    case Lang::en: return QStringLiteral("en");
    case Lang::es: return QStringLiteral("es");
    case Lang::fr: return QStringLiteral("fr");
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return QStringLiteral("en");
}

PluralForm pluralCategory(Lang lang, qint64 count) {
    // Whole numbers only; the rules look at the magnitude.
    const quint64 n = count < 0 ? quint64(0) - quint64(count) : quint64(count);
    switch (lang) {
    case Lang::ar: {
        if (n == 0) return PluralForm::zero;
        if (n == 1) return PluralForm::one;
        if (n == 2) return PluralForm::two;
        // Only the last two digits count from here on: 103 is few, 111 is many, and 100 to 102 are
        // other.
        const quint64 r = n % 100;
        if (r >= 3 && r <= 10) return PluralForm::few;
        if (r >= 11 && r <= 99) return PluralForm::many;
        return PluralForm::other;
    }
    case Lang::en:
        return n == 1 ? PluralForm::one : PluralForm::other;
    case Lang::es:
        if (n == 1) return PluralForm::one;
        // Zero is also divisible by a million, so it has to be ruled out first.
        if (n != 0 && n % 1000000 == 0) return PluralForm::many;
        return PluralForm::other;
    case Lang::fr:
        if (n == 0 || n == 1) return PluralForm::one;
        if (n % 1000000 == 0) return PluralForm::many;
        return PluralForm::other;
    case Lang::ckb:
        return PluralForm::other;
    }
    return PluralForm::other;
}

PluralForm chooseForm(Lang lang, qint64 count, FormMask offered) {
    auto has = [offered](PluralForm f) { return (offered & formBit(f)) != 0; };
    // Forms for exactly 0, 1 and 2 go before the language's own rule, so an English text with a
    // zero form uses it although the rule says other. These tests see the signed count: -1 reaches
    // the one form only through the rule.
    if (count == 0 && has(PluralForm::zero)) return PluralForm::zero;
    if (count == 1 && has(PluralForm::one)) return PluralForm::one;
    if (count == 2 && has(PluralForm::two)) return PluralForm::two;
    const PluralForm category = pluralCategory(lang, count);
    if (has(category)) return category;
    // An Arabic count of 2 takes the few form when the text has no two form.
    if (category == PluralForm::two && has(PluralForm::few)) return PluralForm::few;
    return PluralForm::other;
}

void Arg::appendTo(QString& out) const {
    if (isNumber_)
        out.append(QString::number(number_));  // ASCII digits, no grouping
    else
        out.append(text_);
}

QString fixedText(Lang lang, int key) {
    const QStringView v = text_table_impl::viewOf(lang, text_table_impl::spanOf(lang, key, PluralForm::other));
    // No copy is made: the string points into the table, whose characters must outlive it.
    // Placeholders are not replaced on this path.
    return QString::fromRawData(v.data(), v.size());
}

QString message(Lang lang, int key, std::initializer_list<Arg> args) {
    return text_table_impl::buildMessage(text_table_impl::viewOf(lang, text_table_impl::spanOf(lang, key, PluralForm::other)),
                                          std::span<const Arg>(args.begin(), args.size()));
}

QString pluralMessage(Lang lang, int key, qint64 count, std::initializer_list<Arg> args) {
    // The count only selects the form. To appear in the text it must also be among the arguments.
    const PluralForm form = chooseForm(lang, count, offeredForms(lang, key));
    return text_table_impl::buildMessage(text_table_impl::viewOf(lang, text_table_impl::spanOf(lang, key, form)),
                                          std::span<const Arg>(args.begin(), args.size()));
}

QString formatKey(Lang lang, int key, std::span<const Arg> args) {
    if (key < 0 || key >= data::kKeyCount) return {};
    // This is the position of the deciding argument, not a number of things. A negative position,
    // or one beyond the arguments given, leaves the form at other.
    const int count = data::kKeys[key].pluralParam;
    PluralForm form = PluralForm::other;
    if (count >= 0 && size_t(count) < args.size())
        form = chooseForm(lang, args[size_t(count)].number(), offeredForms(lang, key));
    return text_table_impl::buildMessage(
        text_table_impl::viewOf(lang, text_table_impl::spanOf(lang, key, form)), args);
}

int keyCount() { return data::kKeyCount; }

int keyIndex(QStringView name) {
    // Built on the first call and kept, so later lookups do not walk the key list.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        h.reserve(data::kKeyCount);
        for (int i = 0; i < data::kKeyCount; ++i) h.insert(QString::fromLatin1(data::kKeys[i].name), i);
        return h;
    }();
    return index.value(name.toString(), -1);
}

KeyInfo keyInfo(int key) {
    KeyInfo info;
    if (key < 0 || key >= data::kKeyCount) return info;
    const data::KeyMeta& m = data::kKeys[key];
    info.name = QString::fromLatin1(m.name);
    info.pluralParam = m.pluralParam;
    const QString params = QString::fromLatin1(m.params);
    if (!params.isEmpty()) {
        // Parameters are written as "name:type" and parted by commas, so "n:number,who" gives a
        // number n and a non-number who. Bit i of omitMask belongs to parameter i.
        const QStringList parts = params.split(u',');
        for (int i = 0; i < parts.size(); ++i) {
            const QStringList nk = parts[i].split(u':');
            ParamInfo p;
            p.name = nk.value(0);
            p.isNumber = nk.value(1) == u"number";
            p.mayBeOmitted = (m.omitMask >> i) & 1u;
            info.params.append(p);
        }
    }
    for (int l = 0; l < kLanguageCount; ++l)
        if ((m.missingMask >> l) & 1u) info.pendingLanguages.append(Lang(l));
    return info;
}

FormMask offeredForms(Lang lang, int key) {
    // With an empty mask chooseForm settles on other.
    if (key < 0 || key >= data::kKeyCount) return 0;
    return FormMask(data::kEntries[key * kLanguageCount + int(lang)] & 0x3Fu);
}

QStringView formTemplate(Lang lang, int key, PluralForm form) {
    return text_table_impl::viewOf(lang, text_table_impl::spanOf(lang, key, form));
}

}  // namespace mer::l10n
