/*
 * Serves the simulated adapter over TCP, with one Connection per client and one adapter, and so
 * one car, shared by all of them. Received bytes are split into commands and queued; pump gives
 * them to the adapter one at a time and writes each answer when its timer fires. forget ends a
 * connection and is the common path for a client that leaves, a simulated drop and dropClients.
 */
#include "tests/support/elm_simulator.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace mer::sim {

// Callbacks hold plain pointers to this object, which stay valid while the vector grows because
// each one is allocated separately. The socket is deleted by hand.
struct ElmSimulator::Connection {
    QTcpSocket* socket = nullptr;
    SimInput input;
    std::deque<QString> queue;
    bool busy = false;
    rt::Timer answer;
    rt::Timer stray;  // a second prompt after an answer
};

ElmSimulator::ElmSimulator(rt::Clock& clock, SimCar car) : clock_(clock), adapter_(std::move(car)) {
    connect(&server_, &QTcpServer::newConnection, this, &ElmSimulator::onNewConnection);
}

ElmSimulator::~ElmSimulator() {
    for (auto& c : connections_) {
        c->answer.cancel();
        c->stray.cancel();
        // Signals are cut before abort, which would otherwise emit disconnected and let forget
        // change the list during this loop.
        c->socket->disconnect();
        c->socket->abort();
        delete c->socket;
    }
}

// Port 0 lets the system pick a free port; port() returns 0 until this has succeeded.
bool ElmSimulator::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

quint16 ElmSimulator::port() const { return server_.serverPort(); }

void ElmSimulator::onNewConnection() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        ++accepted_;
        // Takes the socket away from the server, its parent, so that its lifetime is decided here
        // alone.
        s->setParent(nullptr);
        auto c = std::make_unique<Connection>();
        c->socket = s;
        Connection* raw = c.get();
        connections_.push_back(std::move(c));
        connect(s, &QTcpSocket::readyRead, this, [this, raw] {
            const SimInput::Taken taken = raw->input.take(raw->socket->readAll(), raw->busy, adapter_.busyInput());
            if (taken.stops) {
                raw->answer.cancel();
                // The cancelled timer can no longer clear this flag, and pump would never start
                // another command.
                raw->busy = false;
                raw->socket->write("STOPPED\r\r>");
                raw->socket->flush();
            }
            for (const QString& command : taken.commands) raw->queue.push_back(command);
            pump(raw);
        });
        connect(s, &QTcpSocket::disconnected, this, [this, raw] { forget(raw); });
    }
}

void ElmSimulator::pump(Connection* c) {
    while (!c->busy && !c->queue.empty()) {
        const QString command = c->queue.front();
        c->queue.pop_front();
        const SimExchange ex = adapter_.handle(command);
        // A command that hangs leaves the connection free, so the next queued one is taken at
        // once.
        if (ex.what == SimExchange::What::hang) continue;
        if (ex.what == SimExchange::What::drop) {
            forget(c);  // c is gone from here on
            return;
        }
        c->busy = true;
        const rt::Instant taken = clock_.now();
        c->answer = rt::Timer(clock_, ex.delay, [this, c, taken, bytes = ex.bytes, stray = ex.strayPrompt] {
            // Counted only when the answer is written, so a stopped one adds nothing.
            answerTime_ += clock_.now() - taken;
            c->busy = false;
            c->socket->write(bytes);
            c->socket->flush();
            if (stray)
                c->stray = rt::Timer(clock_, *stray, [c] {
                    c->socket->write(">");
                    c->socket->flush();
                });
            // Must come last, since the next command may drop the connection and destroy c.
            pump(c);
        });
    }
}

void ElmSimulator::forget(Connection* c) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() != c) continue;
        // Taken off the list first but kept alive until the return; a second call for the same
        // pointer finds nothing.
        std::unique_ptr<Connection> gone = std::move(*it);
        connections_.erase(it);
        gone->answer.cancel();
        gone->stray.cancel();
        gone->socket->disconnect();
        gone->socket->abort();
        // Deletion waits for the event loop because this can run inside one of the socket's own
        // signals.
        gone->socket->deleteLater();
        return;
    }
}

void ElmSimulator::dropClients() {
    while (!connections_.empty()) forget(connections_.front().get());
}

}  // namespace mer::sim
