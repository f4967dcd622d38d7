/*
 * Passes kChannel to ChannelPlugin, whose default handle() answers calls with "unavailable".
 */
#include "plugins/file_picker_plugin.h"

namespace plugins {

FilePickerPlugin::FilePickerPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
