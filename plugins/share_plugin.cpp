/*
 * Passes its channel name to ChannelPlugin and adds no handling of its own.
 */
#include "plugins/share_plugin.h"

namespace plugins {

SharePlugin::SharePlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
