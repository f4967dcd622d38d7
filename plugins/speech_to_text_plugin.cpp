/*
 * Gives ChannelPlugin the channel name and leaves call handling to that base.
 */
#include "plugins/speech_to_text_plugin.h"

namespace plugins {

SpeechToTextPlugin::SpeechToTextPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
