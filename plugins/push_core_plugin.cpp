/*
 * Completes each call at once with a default-constructed Json, reading neither method nor
 * arguments.
 */
#include "plugins/push_core_plugin.h"

namespace plugins {

PushCorePlugin::PushCorePlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

rt::Task<rt::Json> PushCorePlugin::handle(const QString&, const rt::Json&) {
    co_return rt::Json();
}

}  // namespace plugins
