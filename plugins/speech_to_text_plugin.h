#pragma once
// Spoken questions. Not available on the desktop: every call answers
// "unavailable".
#include "plugins/channel_plugin.h"

namespace plugins {

class SpeechToTextPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/speech_to_text";
    SpeechToTextPlugin();
};

}  // namespace plugins
