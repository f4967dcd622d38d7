#include "runtime/channel.h"

namespace rt {

ChannelRegistry& ChannelRegistry::instance() {
    static ChannelRegistry registry;
    return registry;
}

void ChannelRegistry::setHandler(const QString& channel, MethodHandler handler) {
    if (handler)
        handlers_[channel] = std::move(handler);
    else
        handlers_.erase(channel);
}

bool ChannelRegistry::hasHandler(const QString& channel) const { return handlers_.count(channel) > 0; }

Task<Json> ChannelRegistry::invoke(const QString& channel, const QString& method, const Json& args) {
    auto it = handlers_.find(channel);
    if (it == handlers_.end()) throw ChannelException(QStringLiteral("unavailable"));
    // Copy the handler so a handler that replaces itself stays alive while it runs.
    MethodHandler h = it->second;
    co_return co_await h(method, args);
}

}  // namespace rt
