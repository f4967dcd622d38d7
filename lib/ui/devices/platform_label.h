#pragma once
// The name of a device's platform tag in the app language.
#include "lib/l10n/app_localizations.h"

#include <QString>

namespace tk {
class BuildContext;
}

namespace mer {

// phone_android, phone_ios, car_aaos, car_android, car_web, web,
// desktop_macos and desktop_windows have names; any other tag shows as it is.
QString platformLabel(const AppLocalizations& l, const QString& platform);
QString platformLabel(tk::BuildContext& context, const QString& platform);

}  // namespace mer
