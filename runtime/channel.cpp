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

Task<Json> ChannelRegistry::invoke(QString channel, QString method, Json args) {
    auto it = handlers_.find(channel);
    if (it == handlers_.end()) throw ChannelException(QStringLiteral("unavailable"));
    // Copy the handler so a handler that replaces itself stays alive while it runs.
    MethodHandler h = it->second;
    co_return co_await h(method, args);
}

void ChannelPluginRegistry::add(const QString& key, std::shared_ptr<Plugin> plugin) {
    if (!plugin) throw std::logic_error("plug-in missing for key " + key.toStdString());
    if (plugins_.count(key)) throw std::logic_error("plug-in key registered twice: " + key.toStdString());
    keys_.push_back(key);
    plugins_.emplace(key, plugin);
    plugin->registerWith(channels_);
}

std::shared_ptr<Plugin> ChannelPluginRegistry::plugin(const QString& key) const {
    auto it = plugins_.find(key);
    return it == plugins_.end() ? nullptr : it->second;
}

}  // namespace rt
