#pragma once
// Start-up of the push messaging service. The desktop build has no push
// service: every call succeeds with nothing.
#include "plugins/channel_plugin.h"

namespace plugins {

class PushCorePlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/push_core";
    PushCorePlugin();

protected:
    rt::Task<rt::Json> handle(const QString& method, const rt::Json& args) override;
};

}  // namespace plugins
