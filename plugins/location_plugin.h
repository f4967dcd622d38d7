#pragma once
// The device position. The desktop build reads none: every call answers
// "unavailable".
#include "plugins/channel_plugin.h"

namespace plugins {

class LocationPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/location";
    LocationPlugin();
};

}  // namespace plugins
