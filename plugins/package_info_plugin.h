#pragma once
// The application's name, version and build number.
#include "plugins/channel_plugin.h"

namespace plugins {

class PackageInfoPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/package_info";
    PackageInfoPlugin();

protected:
    rt::Task<rt::Json> handle(const QString& method, const rt::Json& args) override;
};

}  // namespace plugins
