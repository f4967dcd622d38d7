/*
 * Routes a channel's calls to a plug-in's handle(), whose default raises "unavailable".
 */
#include "plugins/channel_plugin.h"

namespace plugins {

void ChannelPlugin::registerWith(rt::ChannelRegistry& registry) {
    std::weak_ptr<ChannelPlugin> weak = weak_from_this();
    ChannelPlugin* raw = weak.expired() ? this : nullptr;  // not owned by a shared_ptr: caller keeps it alive
    registry.setHandler(channel_, [weak, raw](const QString& method, const rt::Json& args) -> rt::Task<rt::Json> {
        // Held across the co_await, so a plug-in owned by a shared_ptr outlives the call it
        // answers.
        std::shared_ptr<ChannelPlugin> self = weak.lock();
        ChannelPlugin* target = self ? self.get() : raw;
        if (!target) throw rt::ChannelException(QStringLiteral("unavailable"));
        co_return co_await target->handle(method, args);
    });
}

rt::Task<rt::Json> ChannelPlugin::handle(const QString& method, const rt::Json&) {
    throw rt::ChannelException(QStringLiteral("unavailable"), method);
    // Never reached, but it makes the function a coroutine, so the error arrives through the task.
    co_return rt::Json();
}

}  // namespace plugins
