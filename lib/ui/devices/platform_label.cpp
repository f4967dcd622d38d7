/*
 * Turns a device's platform tag into its localized name by exact comparison, for callers that hold
 * the texts or just a build context.
 */
#include "lib/ui/devices/platform_label.h"

#include "lib/ui/kit/format.h"

namespace mer {

QString platformLabel(const AppLocalizations& l, const QString& platform) {
    if (platform == u"phone_android") return l.devPhoneAndroid();
    if (platform == u"phone_ios") return l.devPhoneIos();
    if (platform == u"car_aaos") return l.devCarScreen();
    if (platform == u"car_android") return l.devCarAndroid();
    if (platform == u"car_web") return l.devCarWeb();
    if (platform == u"web") return l.devWeb();
    if (platform == u"desktop_macos") return l.desktopDeviceMac();
    if (platform == u"desktop_windows") return l.desktopDeviceWindows();
    // Case counts in the comparisons above: "Web" does not match "web" and comes back as "Web".
    return platform;
}

QString platformLabel(tk::BuildContext& context, const QString& platform) { return platformLabel(L10nX::l(context), platform); }

}  // namespace mer
