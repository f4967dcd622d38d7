/*
 * Names the channel and leaves each call to ChannelPlugin's default, "unavailable".
 */
#include "plugins/background_work_plugin.h"

namespace plugins {

BackgroundWorkPlugin::BackgroundWorkPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
