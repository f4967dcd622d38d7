#pragma once
// Schedules the periodic background inbox check.
#include "plugins/channel_plugin.h"

namespace plugins {

class BackgroundWorkPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/background_work";
    BackgroundWorkPlugin();
};

}  // namespace plugins
