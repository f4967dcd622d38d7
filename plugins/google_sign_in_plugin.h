#pragma once
// The Google account used for the dashcam uploads to Google Drive.
#include "plugins/channel_plugin.h"

namespace plugins {

class GoogleSignInPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/google_sign_in";
    GoogleSignInPlugin();
};

}  // namespace plugins
