#pragma once
// Named method channels: the application talks to platform plug-ins through
// them. A channel nobody handles answers with ChannelException("unavailable").
#include "runtime/error.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace rt {

class ChannelException : public Error {
public:
    explicit ChannelException(QString code, QString message = {})
        : Error(QStringLiteral("channel"), code, code.toStdString()), message_(std::move(message)) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Handles the calls of one channel: (method, arguments) -> result. The two
// references stay valid until the returned task ends, so a coroutine handler
// may keep them across its awaits.
using MethodHandler = std::function<Task<Json>(const QString& method, const Json& args)>;

class ChannelRegistry {
public:
    static ChannelRegistry& instance();

    void setHandler(const QString& channel, MethodHandler handler);  // empty handler removes
    bool hasHandler(const QString& channel) const;
    // Calls a method; raises ChannelException("unavailable") when nobody handles the channel.
    // The arguments are taken by value: the call owns them while it runs.
    Task<Json> invoke(QString channel, QString method, Json args = Json::object());

private:
    friend class ChannelPluginRegistry;
    struct Installed {
        MethodHandler handler;
        quint64 stamp = 0;  // tells this handler from one put there later
    };
    std::map<QString, Installed> handlers_;
    quint64 lastStamp_ = 0;
    // While a plug-in registers: the channels it installs, with their stamps.
    std::vector<std::pair<QString, quint64>>* installing_ = nullptr;
};

// A convenience handle on one channel of a registry: the process-wide one
// unless another is given (tests hand in a local registry). The registry must
// outlive the channel and its calls.
class MethodChannel {
public:
    explicit MethodChannel(QString name, ChannelRegistry& registry = ChannelRegistry::instance())
        : name_(std::move(name)), registry_(&registry) {}
    const QString& name() const { return name_; }
    ChannelRegistry& registry() const { return *registry_; }
    Task<Json> invoke(const QString& method, const Json& args = Json::object()) const {
        return registry_->invoke(name_, method, args);
    }

private:
    QString name_;
    ChannelRegistry* registry_;
};

// A platform plug-in registers its channels with the registry.
class Plugin {
public:
    virtual ~Plugin() = default;
    virtual void registerWith(ChannelRegistry& registry) = 0;
};

// Where the host registers its plug-ins, each under its own key, in order.
class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    virtual void add(const QString& key, std::shared_ptr<Plugin> plugin) = 0;
};

// The registry the host uses: keeps every plug-in alive and lets it register
// its channels with a channel registry. A key may be used once only. When it
// ends, the channels its plug-ins installed go with it (those not replaced
// since), and so do the plug-ins and what they run: a plug-in's thread (the
// preferences store's writer) ends with the host, not when the process exits.
class ChannelPluginRegistry : public PluginRegistry {
public:
    explicit ChannelPluginRegistry(ChannelRegistry& channels = ChannelRegistry::instance())
        : channels_(channels) {}
    ~ChannelPluginRegistry() override;
    ChannelPluginRegistry(const ChannelPluginRegistry&) = delete;
    ChannelPluginRegistry& operator=(const ChannelPluginRegistry&) = delete;
    void add(const QString& key, std::shared_ptr<Plugin> plugin) override;  // throws std::logic_error on a repeated key
    const std::vector<QString>& keys() const { return keys_; }
    std::shared_ptr<Plugin> plugin(const QString& key) const;

private:
    ChannelRegistry& channels_;
    std::vector<QString> keys_;
    std::map<QString, std::shared_ptr<Plugin>> plugins_;
    std::vector<std::pair<QString, quint64>> installed_;
};

}  // namespace rt
