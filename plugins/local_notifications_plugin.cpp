/*
 * Hands kChannel to the base class, whose handle() raises "unavailable".
 */
#include "plugins/local_notifications_plugin.h"

namespace plugins {

LocalNotificationsPlugin::LocalNotificationsPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

}  // namespace plugins
