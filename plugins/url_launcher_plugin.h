#pragma once
// Opens web pages, maps, telephone and messaging links, and training films.
#include "plugins/channel_plugin.h"

namespace plugins {

class UrlLauncherPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/url_launcher";
    UrlLauncherPlugin();
};

}  // namespace plugins
