#pragma once
// The open dialog behind the desktop picture picker.
#include "plugins/channel_plugin.h"

namespace plugins {

class FileSelectorPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/file_selector";
    FileSelectorPlugin();
};

}  // namespace plugins
