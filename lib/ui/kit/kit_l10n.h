#pragma once
// The application's text table inside the toolkit: the delegate that loads
// it for a locale, and the table of a screen's context.
#include "lib/l10n/app_localizations.h"
#include "toolkit/localizations.h"

namespace mer {

// Loads AppLocalizations for the five languages of the app.
tk::DelegatePtr appTextsDelegate();

// The table of the context's locale (the English one when no table is loaded
// above the context, as in a bare test mount).
const AppLocalizations& kitTexts(tk::BuildContext& context);

}  // namespace mer
