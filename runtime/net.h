#pragma once
// The network module: Qt's network stack and the code that runs on it,
// loaded at its first use (runtime/modules.h). Its libraries (Qt's network
// library and the Kerberos and proxy libraries it needs) are a good part of
// a start, and the first page needs none of them. TCP and HTTP go through
// here and nowhere else: only the module speaks to Qt's network classes.
#include "runtime/clock.h"
#include "runtime/http_client.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace rt {

// A TCP connection (a Qt socket in the module). It lives on the thread that
// made it; its events come from that thread's event loop.
class TcpConnection {
public:
    enum class Failure { none, refused, hostNotFound, other };
    // What the connection tells; any may be left empty.
    struct Events {
        std::function<void()> connected;
        std::function<void()> readyRead;
        std::function<void()> disconnected;
        // An error: failure() and errorString() say which.
        std::function<void()> failed;
    };

    // Aborts the connection. May be called from one of its own events: the
    // socket itself goes once that event has returned.
    virtual ~TcpConnection() = default;
    // Replaces the events set before, also from inside one of them.
    virtual void setEvents(Events events) = 0;
    virtual void connectToHost(const QString& host, quint16 port) = 0;
    virtual bool isConnected() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    // The bytes taken, or -1.
    virtual qint64 write(const QByteArray& bytes) = 0;
    virtual void flush() = 0;
    virtual void abort() = 0;
    virtual Failure failure() const = 0;
    virtual QString errorString() const = 0;
};

namespace net {

// The Qt HTTP client (see makeQtHttpClient, which makes it at the first
// request). Without the module, a client whose every request fails with
// HttpFailure("network_error").
std::unique_ptr<HttpClient> httpClient(Clock& clock);
// A new, unconnected TCP connection. Without the module, one whose connecting
// fails (Failure::other).
std::unique_ptr<TcpConnection> tcpConnection();
// Loads the network module, its TLS back-end and the default TLS settings on
// a thread of the shared pool, so that an https request made 20 ms later or
// more does not load them on the window's thread: bench/first_https.cpp, the
// window's thread held longest by the first request, 11.8 ms without and
// 1.6 ms with (medians of 9, a loaded machine). Returns at once.
void loadTlsAside();

}  // namespace net

}  // namespace rt
