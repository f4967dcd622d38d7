/*
 * Supplies the channel name only; the inherited handle() answers "unavailable".
 */
#include "plugins/google_sign_in_plugin.h"

namespace plugins {

GoogleSignInPlugin::GoogleSignInPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
