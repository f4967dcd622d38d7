#pragma once
// A client that sends the requests to one loopback port (a fake camera, say)
// through a real client and every other request to a scripted one.
#include "runtime/http_client.h"

#include <QUrl>

namespace mtest {

class RoutingHttpClient final : public rt::HttpClient {
public:
    RoutingHttpClient(rt::HttpClient& real, rt::HttpClient& scripted, int port) : real_(real), scripted_(scripted), port_(port) {}
    rt::Task<rt::HttpResponse> send(rt::HttpRequest request) override {
        auto t = pick(request).send(std::move(request));
        co_return co_await std::move(t);
    }
    rt::Task<rt::HttpStream> open(rt::HttpRequest request) override {
        auto t = pick(request).open(std::move(request));
        co_return co_await std::move(t);
    }
    void setPort(int port) { port_ = port; }

private:
    rt::HttpClient& pick(const rt::HttpRequest& r) {
        const bool here = (r.url.host() == QLatin1String("127.0.0.1") || r.url.host() == QLatin1String("localhost")) && r.url.port() == port_;
        return here ? real_ : scripted_;
    }
    rt::HttpClient& real_;
    rt::HttpClient& scripted_;
    int port_;
};

}  // namespace mtest
