/*
 * Supplies only the channel name; calls are handled by the ChannelPlugin base.
 */
#include "plugins/url_launcher_plugin.h"

namespace plugins {

UrlLauncherPlugin::UrlLauncherPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
