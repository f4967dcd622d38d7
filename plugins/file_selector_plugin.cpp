/*
 * Gives ChannelPlugin the channel name; its inherited handle() raises "unavailable".
 */
#include "plugins/file_selector_plugin.h"

namespace plugins {

FileSelectorPlugin::FileSelectorPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
