#pragma once
// Sets the application's proxy to a loopback trap while it lives, for tests
// of requests that must never leave this machine: one meant for another
// machine reaches the trap instead of the network (Qt sends requests to this
// machine's own addresses past any proxy).
#include "tests/support/loopback_http_server.h"

#include <QNetworkProxy>

namespace mtest {

struct ProxyTrap {
    LoopbackHttpServer server;
    QNetworkProxy before = QNetworkProxy::applicationProxy();

    ProxyTrap() {
        server.setFallback(ScriptedReply::ok("caught"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
    }
    ~ProxyTrap() { QNetworkProxy::setApplicationProxy(before); }
    ProxyTrap(const ProxyTrap&) = delete;
    ProxyTrap& operator=(const ProxyTrap&) = delete;
};

}  // namespace mtest
