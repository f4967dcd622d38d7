#include "runtime/net.h"

#include "runtime/modules.h"
#include "runtime/net_module.h"
#include "runtime/task.h"

#include <QThreadPool>
#include <QTimer>
#include <cstdio>

namespace rt {

namespace net_impl {

constexpr const char* kMissing = "the network module (libmer_net.so) is missing: nothing can be sent";

void sayMissing() {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "%s\n", kMissing);
}

class MissingHttpClient final : public HttpClient {
public:
    // The co_return makes this a coroutine, so the throw goes to the task's promise instead of
    // leaving the call itself.
    Task<HttpResponse> send(HttpRequest) override {
        throw HttpFailure(QStringLiteral("network_error"));
        co_return HttpResponse{};
    }
};

class MissingTcpConnection final : public TcpConnection {
public:
    // Assigns into the shared object, so a failure already queued by connectToHost reports to the
    // newest events.
    void setEvents(Events events) override { *events_ = std::move(events); }
    void connectToHost(const QString&, quint16) override {
        // Told from the event loop, as a socket tells its errors.
        QTimer::singleShot(0, [alive = live_.token(), events = events_] {
            // The connection may be destroyed before the timer fires; the token tells, and the
            // captured pointer keeps the events alive.
            if (!alive) return;
            // Calls a copy, since the callback may replace the events and so destroy the function
            // that is running.
            if (const auto failed = events->failed) failed();
        });
    }
    bool isConnected() const override { return false; }
    qint64 bytesAvailable() const override { return 0; }
    QByteArray readAll() override { return {}; }
    qint64 write(const QByteArray&) override { return -1; }
    void flush() override {}
    void abort() override {}
    Failure failure() const override { return Failure::other; }
    QString errorString() const override { return QString::fromLatin1(kMissing); }

private:
    std::shared_ptr<Events> events_ = std::make_shared<Events>();
    rt::Liveness live_;
};

}  // namespace net_impl

namespace net {

std::unique_ptr<HttpClient> httpClient(Clock& clock) {
    if (const NetModule* net = module<NetModule>()) return std::unique_ptr<HttpClient>(net->httpClient(clock));
    net_impl::sayMissing();
    return std::make_unique<net_impl::MissingHttpClient>();
}

std::unique_ptr<TcpConnection> tcpConnection() {
    if (const NetModule* net = module<NetModule>()) return std::unique_ptr<TcpConnection>(net->tcpConnection());
    net_impl::sayMissing();
    return std::make_unique<net_impl::MissingTcpConnection>();
}

void loadTlsAside() {
    QThreadPool::globalInstance()->start([] {
        if (const NetModule* net = module<NetModule>()) net->loadTls();
    });
}

}  // namespace net

}  // namespace rt
