#pragma once
// The one wording of an adapter failure, for every screen that drives the
// adapter.
#include "lib/core/obd/link/obd_exception.h"
#include "lib/l10n/app_localizations.h"

#include <QString>

namespace mer {

QString obdFailureText(const AppLocalizations& l, const obd::ObdException& error);

}  // namespace mer
