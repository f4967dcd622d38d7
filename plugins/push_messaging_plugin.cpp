/*
 * Answers each call with a default-constructed Json, whatever the method or arguments, without
 * awaiting anything.
 */
#include "plugins/push_messaging_plugin.h"

namespace plugins {

PushMessagingPlugin::PushMessagingPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

rt::Task<rt::Json> PushMessagingPlugin::handle(const QString&, const rt::Json&) {
    co_return rt::Json();
}

}  // namespace plugins
