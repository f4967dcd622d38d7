#pragma once
// The text table of the application: AppLocalizations has one member per text
// key (a getter for a fixed text, a method for a message), answered in the
// language of the table. The members are generated from lib/l10n/texts/*.json
// by tools/gen_l10n.py; a key that is a C++ keyword gets a trailing underscore
// (delete_()).
//
// Screens get the table of the app language from the toolkit's localisation
// scope; code without a screen calls lookupAppLocalizations with the app
// language code.
#include "lib/l10n/text_table.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace mer {

// A locale as the localisation hooks see it: a language code with optional
// script and country codes.
struct L10nLocale {
    QString languageCode;
    QString scriptCode;
    QString countryCode;

    L10nLocale() = default;
    explicit L10nLocale(QString language, QString script = {}, QString country = {});
    // Reads "ar", "ar_EG", "fr-CA", "zh_Hant_TW". Deprecated language codes
    // are replaced by their current ones ("iw" by "he", "in" by "id", ...).
    static L10nLocale parse(QStringView tag);
    // The language code, then script and country where present, joined by "_".
    QString toString() const;
    bool operator==(const L10nLocale&) const = default;
};

// Thrown by lookupAppLocalizations for a language the table does not have.
class UnsupportedLocaleError : public std::logic_error {
public:
    explicit UnsupportedLocaleError(const L10nLocale& locale);
    const L10nLocale& locale() const { return locale_; }

private:
    L10nLocale locale_;
};

class AppLocalizationsDelegate;

class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    AppLocalizations(const AppLocalizations&) = delete;
    AppLocalizations& operator=(const AppLocalizations&) = delete;

    // The canonical locale name of the table: "ar", "ckb", "en", "es" or "fr".
    QString localeTag() const { return l10n::languageTag(lang_); }
    l10n::Lang language() const { return lang_; }

    // The delegate that plugs the table into the toolkit's localisation hooks.
    static const AppLocalizationsDelegate& delegate();
    // The supported language codes, in the order of the supported locales.
    static const QStringList& supportedLanguageCodes();

#include "l10n/app_localizations_members.inc"

protected:
    explicit AppLocalizations(l10n::Lang lang) : lang_(lang) {}

private:
    const l10n::Lang lang_;
};

class AppLocalizationsAr final : public AppLocalizations {
public:
    AppLocalizationsAr() : AppLocalizations(l10n::Lang::ar) {}
};
class AppLocalizationsCkb final : public AppLocalizations {
public:
    AppLocalizationsCkb() : AppLocalizations(l10n::Lang::ckb) {}
};
class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLocalizationsEn() : AppLocalizations(l10n::Lang::en) {}
};
class AppLocalizationsEs final : public AppLocalizations {
public:
    AppLocalizationsEs() : AppLocalizations(l10n::Lang::es) {}
};
class AppLocalizationsFr final : public AppLocalizations {
public:
    AppLocalizationsFr() : AppLocalizations(l10n::Lang::fr) {}
};

// A new table for the locale's language; script and country play no part
// ("ar_EG" gets the Arabic table). Throws UnsupportedLocaleError for any
// language but ar, ckb, en, es and fr.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const L10nLocale& locale);
inline std::unique_ptr<AppLocalizations> lookupAppLocalizations(QStringView localeTag) {
    return lookupAppLocalizations(L10nLocale::parse(localeTag));
}

// Stateless link between the table and the toolkit's localisation hooks; the
// toolkit's Localizations wraps it.
class AppLocalizationsDelegate {
public:
    // True when the locale's language code is one of the supported codes.
    bool isSupported(const L10nLocale& locale) const;
    // The table for the locale, made at once (loading never waits).
    std::shared_ptr<const AppLocalizations> load(const L10nLocale& locale) const;
    // The tables never change while the program runs.
    bool shouldReload(const AppLocalizationsDelegate& /*old*/) const { return false; }
};

// A message of the table as a function value bound to that table, e.g. the
// drive-monitor alert texts:
//   std::function<QString(const QString&)> oil =
//       bindMessage<&AppLocalizations::monAOil>(table);
namespace l10n_bind_impl {
template <typename M>
struct MethodTraits;
template <typename... A>
struct MethodTraits<QString (AppLocalizations::*)(A...) const> {
    using Function = std::function<QString(A...)>;
};
}  // namespace l10n_bind_impl

template <auto Method>
typename l10n_bind_impl::MethodTraits<decltype(Method)>::Function
bindMessage(std::shared_ptr<const AppLocalizations> table) {
    return [table = std::move(table)](auto&&... args) {
        return ((*table).*Method)(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace mer
