/*
 * Hands its channel name to ChannelPlugin and overrides nothing else.
 */
#include "plugins/printing_plugin.h"

namespace plugins {

PrintingPlugin::PrintingPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
