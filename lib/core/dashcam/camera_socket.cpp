#include "lib/core/dashcam/camera_socket.h"

#include <QTcpSocket>
#include <array>
#include <coroutine>

namespace mer {

namespace {

// Resumes the waiting coroutine on the first of two signals of a socket.
template <typename A, typename B>
struct SocketSignal {
    QTcpSocket* socket;
    A first;
    B second;
    bool ready;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> h) {
        auto conns = std::make_shared<std::array<QMetaObject::Connection, 2>>();
        auto wake = [conns, h] {
            QObject::disconnect((*conns)[0]);
            QObject::disconnect((*conns)[1]);
            h.resume();
        };
        (*conns)[0] = QObject::connect(socket, first, socket, wake);
        (*conns)[1] = QObject::connect(socket, second, socket, wake);
    }
    void await_resume() const noexcept {}
};
template <typename A, typename B>
SocketSignal(QTcpSocket*, A, B, bool) -> SocketSignal<A, B>;

class TcpCameraSocket final : public DcSocket {
public:
    explicit TcpCameraSocket(std::unique_ptr<QTcpSocket> s) : socket_(std::move(s)) {}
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
    std::unique_ptr<QTcpSocket> socket_;
    bool closed_ = false;
};

}  // namespace

DcConnect cameraConnector(rt::Clock& clock) {
    return [&clock](QString host, int port, rt::Micros timeout) -> rt::Task<std::shared_ptr<DcSocket>> {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* s = socket.get();
        bool timedOut = false;
        rt::Timer timer(clock, timeout, [s, &timedOut] {
            timedOut = true;
            s->abort();
        });
        s->connectToHost(host, quint16(port));
        SocketSignal connected{s, &QTcpSocket::connected, &QTcpSocket::errorOccurred,
                               s->state() == QAbstractSocket::ConnectedState};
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

}  // namespace mer
