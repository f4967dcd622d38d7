#pragma once
// Chooses files from the disk, such as dashcam clips.
#include "plugins/channel_plugin.h"

namespace plugins {

class FilePickerPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/file_picker";
    FilePickerPlugin();
};

}  // namespace plugins
