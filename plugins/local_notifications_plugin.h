#pragma once
// Local notices, such as those of the background inbox check.
#include "plugins/channel_plugin.h"

namespace plugins {

class LocalNotificationsPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/local_notifications";
    LocalNotificationsPlugin();
};

}  // namespace plugins
