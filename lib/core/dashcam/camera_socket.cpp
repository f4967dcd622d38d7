/*
 * Lets camera code await a TCP connection instead of handling its callbacks. The connector starts
 * a connection, waits until it opens, fails or runs out of time, and hands the open one over as a
 * DcSocket whose next() yields bytes as they come. Each wait goes through a SocketEvent, which
 * puts its own handlers on the connection and takes them off afterwards, so a connection can serve
 * one wait at a time.
 */
#include "lib/core/dashcam/camera_socket.h"

#include "lib/core/dashcam/clip_files.h"
#include "runtime/net.h"
#include "runtime/waker.h"

#include <coroutine>
#include <functional>
#include <memory>

namespace mer {

namespace camera_socket_impl {

// Resumes the waiting coroutine, from the event loop, on the first of two
// events of a connection: the coroutine may then close and release the
// connection without doing so inside one of its own events. It lets go of
// the events it set, unless the connection went first.
struct SocketEvent {
    std::weak_ptr<rt::TcpConnection> socket;
    std::function<void()> rt::TcpConnection::Events::*first;
    std::function<void()> rt::TcpConnection::Events::*second;
    bool ready;
    rt::Waker waker{};

    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> h) {
        waker.arm(h);
        rt::TcpConnection::Events events;
        events.*first = waker.trigger();
        events.*second = waker.trigger();
        // A connection already released gets no handlers; then only a trigger taken from the waker
        // elsewhere can resume the coroutine.
        if (const auto s = socket.lock()) s->setEvents(std::move(events));
    }
    void await_resume() noexcept { unhook(); }
    ~SocketEvent() { unhook(); }
    // Runs on resuming and again on destruction; the second call merely sets empty handlers once
    // more.
    void unhook() {
        if (const auto s = socket.lock()) s->setEvents({});
    }
};

using Events = rt::TcpConnection::Events;

class TcpCameraSocket final : public DcSocket {
public:
    explicit TcpCameraSocket(std::shared_ptr<rt::TcpConnection> s) : socket_(std::move(s)) {}
    ~TcpCameraSocket() override { close(); }
    rt::Task<std::optional<QByteArray>> next() override {
        for (;;) {
            // Bytes are looked for before the closed state, so what arrived ahead of a disconnect
            // is still handed out before nullopt.
            if (socket_->bytesAvailable() > 0) co_return std::optional<QByteArray>(socket_->readAll());
            if (closed_ || !socket_->isConnected()) co_return std::nullopt;
            SocketEvent wait{socket_, &Events::readyRead, &Events::disconnected, false};
            co_await wait;
        }
    }
    void add(const QByteArray& bytes) override {
        if (!closed_) socket_->write(bytes);
    }
    void close() override {
        if (closed_) return;
        // Set before the abort, so a close() reached again from it returns at once.
        closed_ = true;
        socket_->abort();
    }

private:
    std::shared_ptr<rt::TcpConnection> socket_;
    bool closed_ = false;
};

}  // namespace camera_socket_impl

DcConnect cameraConnector(rt::Clock& clock) {
    return [&clock](QString host, int port, rt::Micros timeout) -> rt::Task<std::shared_ptr<DcSocket>> {
        using namespace camera_socket_impl;
        std::shared_ptr<rt::TcpConnection> socket = rt::net::tcpConnection();
        rt::TcpConnection* s = socket.get();
        s->connectToHost(host, quint16(port));
        SocketEvent connected{socket, &Events::connected, &Events::failed, s->isConnected()};
        bool timedOut = false;
        // Aborting a connection that is still connecting need not raise an
        // event: the time-out wakes the waiting coroutine itself.
        rt::Timer timer(clock, timeout, [s, &timedOut, wake = connected.waker.trigger()] {
            // Set ahead of the abort, so that the code after the wait reports a time-out and not
            // the failure the abort may leave behind.
            timedOut = true;
            s->abort();
            wake();
        });
        co_await connected;
        // The timer's function points into this coroutine's frame (timedOut) and must not run once
        // the wait is over.
        timer.cancel();
        if (timedOut) throw DcException(QStringLiteral("no-answer"), QStringLiteral("timeout"));
        if (!s->isConnected()) {
            const auto e = s->failure();
            throw DcException(QStringLiteral("no-answer"), e == rt::TcpConnection::Failure::refused
                                                               ? QStringLiteral("connection_refused")
                                                               : e == rt::TcpConnection::Failure::hostNotFound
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
