/*
 * Routes named calls to handlers and ties those handlers to the plug-ins that installed them. Each
 * installation gets a rising stamp, and while add() runs registerWith(), the channel and stamp are
 * also recorded through installing_. The plug-in registry's destructor uses these pairs to remove
 * what its plug-ins put there, so the channel registry must outlive it.
 */
#include "runtime/channel.h"

namespace rt {

ChannelRegistry& ChannelRegistry::instance() {
    static ChannelRegistry registry;
    return registry;
}

void ChannelRegistry::setHandler(const QString& channel, MethodHandler handler) {
    if (!handler) {
        handlers_.erase(channel);
        return;
    }
    const quint64 stamp = ++lastStamp_;
    handlers_[channel] = Installed{std::move(handler), stamp};
    if (installing_) installing_->emplace_back(channel, stamp);
}

bool ChannelRegistry::hasHandler(const QString& channel) const { return handlers_.count(channel) > 0; }

Task<Json> ChannelRegistry::invoke(QString channel, QString method, Json args) {
    auto it = handlers_.find(channel);
    if (it == handlers_.end()) throw ChannelException(QStringLiteral("unavailable"));
    // Copy the handler so a handler that replaces itself stays alive while it runs.
    MethodHandler h = it->second.handler;
    // Awaiting here, rather than returning the handler's task, keeps h, method and args alive in
    // this coroutine until the handler ends.
    co_return co_await h(method, args);
}

ChannelPluginRegistry::~ChannelPluginRegistry() {
    // A call in flight keeps its handler (and what the handler holds) until it ends.
    for (const auto& [channel, stamp] : installed_) {
        const auto it = channels_.handlers_.find(channel);
        // If a plug-in's handler had stamp 3 and the channel was set again with stamp 7, the newer
        // handler stays.
        if (it != channels_.handlers_.end() && it->second.stamp == stamp) channels_.handlers_.erase(it);
    }
}

void ChannelPluginRegistry::add(const QString& key, std::shared_ptr<Plugin> plugin) {
    if (!plugin) throw std::logic_error("plug-in missing for key " + key.toStdString());
    if (plugins_.count(key)) throw std::logic_error("plug-in key registered twice: " + key.toStdString());
    keys_.push_back(key);
    plugins_.emplace(key, plugin);
    // Clears installing_ even when registerWith() throws, so later setHandler() calls do not write
    // into this registry's list.
    struct Recording {
        ChannelRegistry& channels;
        ~Recording() { channels.installing_ = nullptr; }
    } recording{channels_};
    channels_.installing_ = &installed_;
    plugin->registerWith(channels_);
}

std::shared_ptr<Plugin> ChannelPluginRegistry::plugin(const QString& key) const {
    auto it = plugins_.find(key);
    return it == plugins_.end() ? nullptr : it->second;
}

}  // namespace rt
