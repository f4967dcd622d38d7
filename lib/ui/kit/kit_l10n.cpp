/*
 * Gives the toolkit one shared delegate for the app's texts and finds the table of a context.
 */
#include "lib/ui/kit/kit_l10n.h"

namespace mer {

tk::DelegatePtr appTextsDelegate() {
    static const tk::DelegatePtr delegate = std::make_shared<tk::FunctionDelegate<AppLocalizations>>(
        [](const tk::Locale& l) { return AppLocalizations::delegate().isSupported(L10nLocale(l.languageCode)); },
        [](const tk::Locale& l) { return AppLocalizations::delegate().load(L10nLocale(l.languageCode)); });
    return delegate;
}

const AppLocalizations& kitTexts(tk::BuildContext& context) {
    if (const auto* t = tk::Localizations::of<AppLocalizations>(context)) return *t;
    // Loaded once, on first need, and held by the static pointer, so the returned reference stays
    // valid.
    static const std::shared_ptr<const AppLocalizations> english = AppLocalizations::delegate().load(L10nLocale(QStringLiteral("en")));
    return *english;
}

}  // namespace mer
