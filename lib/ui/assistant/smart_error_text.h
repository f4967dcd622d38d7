#pragma once
// The wording of a failed call to the assistant's AI.
#include "lib/l10n/app_localizations.h"
#include "toolkit/tk.h"

#include <QString>
#include <exception>

namespace mer {

QString smartErrorText(const AppLocalizations& l, const std::exception& error);
QString smartErrorText(tk::BuildContext& context, const std::exception& error);

}  // namespace mer
