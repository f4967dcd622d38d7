#pragma once
// Plays the interface sounds and the theme's tap sound.
#include "plugins/channel_plugin.h"

namespace plugins {

class AudioPlayerPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/audio_player";
    AudioPlayerPlugin();
};

}  // namespace plugins
