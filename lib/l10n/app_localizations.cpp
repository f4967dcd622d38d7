/*
 * Turns a locale tag into a text table. L10nLocale::parse cuts and normalises the tag, its
 * constructor replaces outdated language codes, and lookupAppLocalizations picks the table class
 * by language alone. The delegate offers the same path to the toolkit: isSupported answers from
 * the language list, while load makes the table and lets the lookup's exception through.
 */
#include "lib/l10n/app_localizations.h"

#include "lib/l10n/languages.h"

#include <algorithm>

namespace mer {

namespace app_localizations_impl {

// Deprecated ISO 639 codes and their current ones.
QString currentLanguageCode(const QString& code) {
    static const struct {
        const char16_t* from;
        const char16_t* to;
    } kReplaced[] = {
        {u"in", u"id"}, {u"iw", u"he"}, {u"ji", u"yi"}, {u"jw", u"jv"}, {u"mo", u"ro"},
        {u"aam", u"aas"}, {u"adp", u"dz"}, {u"aue", u"ktz"}, {u"ayx", u"nun"}, {u"bjd", u"drl"},
        {u"ccq", u"rki"}, {u"cjr", u"mom"}, {u"cka", u"cmr"}, {u"cmk", u"xch"}, {u"drh", u"khk"},
        {u"drw", u"prs"}, {u"gav", u"dev"}, {u"hrr", u"jal"}, {u"ibi", u"opa"}, {u"kgh", u"kml"},
        {u"lcq", u"ppr"}, {u"mst", u"mry"}, {u"myt", u"mry"}, {u"sca", u"hle"}, {u"tie", u"ras"},
        {u"tkk", u"twm"}, {u"tlw", u"weo"}, {u"tnf", u"prs"}, {u"ybd", u"rki"}, {u"yma", u"lrr"},
    };
    // The match is exact and case-sensitive, so the code must be in lower case already. No
    // replacement is itself an outdated code in the list, so one pass is enough and a second call
    // changes nothing.
    for (const auto& r : kReplaced)
        if (code == QStringView(r.from)) return QString::fromUtf16(r.to);
    return code;
}

bool isScript(QStringView s) {
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

bool isCountry(QStringView s) {
    if (s.size() == 2) return s[0].isLetter() && s[1].isLetter();
    // Three digits are an area code, such as the 419 in "es_419".
    if (s.size() == 3) return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
    return false;
}

}  // namespace app_localizations_impl

L10nLocale::L10nLocale(QString language, QString script, QString country)
    : languageCode(app_localizations_impl::currentLanguageCode(language)),
      scriptCode(std::move(script)),
      countryCode(std::move(country)) {}

L10nLocale L10nLocale::parse(QStringView tag) {
    // An underscore anywhere makes it the only separator; hyphens count only in a tag without one.
    const QList<QStringView> parts = tag.split(u'_').size() > 1 ? tag.split(u'_') : tag.split(u'-');
    QString language = parts.value(0).toString().toLower();
    QString script;
    QString country;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView p = parts[i];
        // A script is taken only before a country, and the first match of each kind wins. Parts
        // that fit neither are skipped. "zh-hant-tw" gives zh, Hant and TW, which toString()
        // writes as "zh_Hant_TW".
        if (script.isEmpty() && country.isEmpty() && app_localizations_impl::isScript(p)) {
            script = p.left(1).toString().toUpper() + p.mid(1).toString().toLower();
        } else if (country.isEmpty() && app_localizations_impl::isCountry(p)) {
            country = p.toString().toUpper();
        }
    }
    return L10nLocale(language, script, country);
}

QString L10nLocale::toString() const {
    QString out = languageCode;
    if (!scriptCode.isEmpty()) out += u'_' + scriptCode;
    if (!countryCode.isEmpty()) out += u'_' + countryCode;
    return out;
}

UnsupportedLocaleError::UnsupportedLocaleError(const L10nLocale& locale)
    : std::logic_error(("AppLocalizations.delegate failed to load unsupported locale \"" + locale.toString() +
                        "\". This is a fault of the text table generator: please report it with a sample "
                        "that reproduces it and the generator settings that were used.")
                           .toStdString()),
      locale_(locale) {}

const QStringList& AppLocalizations::supportedLanguageCodes() { return appLanguages(); }

const AppLocalizationsDelegate& AppLocalizations::delegate() {
    static const AppLocalizationsDelegate instance;
    return instance;
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const L10nLocale& locale) {
    // The fields of L10nLocale are public, so a code may have been set without the constructor; it
    // is mapped again here. The branches below must cover each code of appLanguages(), or
    // isSupported() would accept a language for which load() throws.
    const QString code = app_localizations_impl::currentLanguageCode(locale.languageCode);
    if (code == u"ar") return std::make_unique<AppLocalizationsAr>();
    if (code == u"ckb") return std::make_unique<AppLocalizationsCkb>();
    if (code == u"en") return std::make_unique<AppLocalizationsEn>();
    if (code == u"es") return std::make_unique<AppLocalizationsEs>();
    if (code == u"fr") return std::make_unique<AppLocalizationsFr>();
    throw UnsupportedLocaleError(locale);
}

bool AppLocalizationsDelegate::isSupported(const L10nLocale& locale) const {
    return AppLocalizations::supportedLanguageCodes().contains(
        app_localizations_impl::currentLanguageCode(locale.languageCode));
}

std::shared_ptr<const AppLocalizations> AppLocalizationsDelegate::load(const L10nLocale& locale) const {
    // Each call makes a new table, whose ownership passes from the unique_ptr to the shared_ptr.
    return lookupAppLocalizations(locale);
}

}  // namespace mer
