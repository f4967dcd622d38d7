/*
 * Sets only the channel name; calls get ChannelPlugin's default answer, "unavailable".
 */
#include "plugins/audio_player_plugin.h"

namespace plugins {

AudioPlayerPlugin::AudioPlayerPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
