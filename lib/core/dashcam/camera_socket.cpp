#include "lib/core/dashcam/camera_socket.h"

#include "lib/core/dashcam/clip_files.h"
#include "runtime/waker.h"

#include <QTcpSocket>
#include <array>
#include <coroutine>

namespace mer {

namespace camera_socket_impl {

// Resumes the waiting coroutine, from the event loop, on the first of two
// signals of a socket: the coroutine may then close and release the socket
// without doing so inside the socket's own signal.
template <typename A, typename B>
struct SocketSignal {
    QTcpSocket* socket;
    A first;
    B second;
    bool ready;
    rt::Waker waker{};
    std::array<QMetaObject::Connection, 2> conns{};

    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> h) {
        waker.arm(h);
        const auto wake = waker.trigger();
        conns[0] = QObject::connect(socket, first, socket, wake);
        conns[1] = QObject::connect(socket, second, socket, wake);
    }
    void await_resume() noexcept { unhook(); }
    ~SocketSignal() { unhook(); }
    void unhook() {
        QObject::disconnect(conns[0]);
        QObject::disconnect(conns[1]);
    }
};
template <typename A, typename B>
SocketSignal(QTcpSocket*, A, B, bool) -> SocketSignal<A, B>;

// A socket may still be inside one of its own signals when its owner lets go.
struct DeleteSocketLater {
    void operator()(QTcpSocket* s) const {
        s->disconnect();
        s->deleteLater();
    }
};
using SocketPtr = std::unique_ptr<QTcpSocket, DeleteSocketLater>;

class TcpCameraSocket final : public DcSocket {
public:
    explicit TcpCameraSocket(SocketPtr s) : socket_(std::move(s)) {}
    ~TcpCameraSocket() override { close(); }
    rt::Task<std::optional<QByteArray>> next() override {
        for (;;) {
            if (socket_->bytesAvailable() > 0) co_return std::optional<QByteArray>(socket_->readAll());
            if (closed_ || socket_->state() != QAbstractSocket::ConnectedState) co_return std::nullopt;
            SocketSignal wait{socket_.get(), &QTcpSocket::readyRead, &QTcpSocket::disconnected, false};
            co_await wait;
        }
    }
    void add(const QByteArray& bytes) override {
        if (!closed_) socket_->write(bytes);
    }
    void close() override {
        if (closed_) return;
        closed_ = true;
        socket_->abort();
    }

private:
    SocketPtr socket_;
    bool closed_ = false;
};

}  // namespace camera_socket_impl

DcConnect cameraConnector(rt::Clock& clock) {
    return [&clock](QString host, int port, rt::Micros timeout) -> rt::Task<std::shared_ptr<DcSocket>> {
        using namespace camera_socket_impl;
        SocketPtr socket(new QTcpSocket());
        QTcpSocket* s = socket.get();
        s->connectToHost(host, quint16(port));
        SocketSignal connected{s, &QTcpSocket::connected, &QTcpSocket::errorOccurred,
                               s->state() == QAbstractSocket::ConnectedState};
        bool timedOut = false;
        // Aborting a socket that is still connecting need not raise a signal:
        // the time-out wakes the waiting coroutine itself.
        rt::Timer timer(clock, timeout, [s, &timedOut, wake = connected.waker.trigger()] {
            timedOut = true;
            s->abort();
            wake();
        });
        co_await connected;
        timer.cancel();
        if (timedOut) throw DcException(QStringLiteral("no-answer"), QStringLiteral("timeout"));
        if (s->state() != QAbstractSocket::ConnectedState) {
            const auto e = s->error();
            throw DcException(QStringLiteral("no-answer"), e == QAbstractSocket::ConnectionRefusedError
                                                               ? QStringLiteral("connection_refused")
                                                               : e == QAbstractSocket::HostNotFoundError
                                                                     ? QStringLiteral("host_not_found")
                                                                     : QStringLiteral("socket_error"));
        }
        co_return std::make_shared<TcpCameraSocket>(std::move(socket));
    };
}

DcReach deviceReach(rt::Clock& clock) {
    return DcReach{.connect = cameraConnector(clock), .phoneAddress = [](QString host) { return phoneAddressNear(host); }};
}

}  // namespace mer
