#pragma once
// The push messaging service: a silent object on the desktop, every call
// succeeds with nothing.
#include "plugins/channel_plugin.h"

namespace plugins {

class PushMessagingPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/push_messaging";
    PushMessagingPlugin();

protected:
    rt::Task<rt::Json> handle(const QString& method, const rt::Json& args) override;
};

}  // namespace plugins
