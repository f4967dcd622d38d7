/*
 * Sets the channel name; the inherited handle() gives the "unavailable" answer.
 */
#include "plugins/location_plugin.h"

namespace plugins {

LocationPlugin::LocationPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
