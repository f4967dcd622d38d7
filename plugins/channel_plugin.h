#pragma once
// The common shape of the desktop plug-ins: each answers one named channel.
#include "runtime/channel.h"

#include <QString>
#include <memory>

namespace plugins {

class ChannelPlugin : public rt::Plugin, public std::enable_shared_from_this<ChannelPlugin> {
public:
    explicit ChannelPlugin(QString channel) : channel_(std::move(channel)) {}
    const QString& channel() const { return channel_; }

    // Installs the channel's handler. The handler holds the plug-in weakly: once
    // the plug-in is gone its channel answers "unavailable".
    void registerWith(rt::ChannelRegistry& registry) override;

protected:
    // Answers one call. The default has no desktop answer: "unavailable".
    virtual rt::Task<rt::Json> handle(const QString& method, const rt::Json& args);

private:
    QString channel_;
};

}  // namespace plugins
