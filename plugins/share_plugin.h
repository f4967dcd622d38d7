#pragma once
// Shares texts and files.
#include "plugins/channel_plugin.h"

namespace plugins {

class SharePlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/share";
    SharePlugin();
};

}  // namespace plugins
