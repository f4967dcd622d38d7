#include "tests/support/elm_simulator.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace mer::sim {

struct ElmSimulator::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray input;
    std::deque<QString> queue;
    bool busy = false;
    rt::Timer answer;
};

ElmSimulator::ElmSimulator(rt::Clock& clock, SimCar car) : clock_(clock), adapter_(std::move(car)) {
    connect(&server_, &QTcpServer::newConnection, this, &ElmSimulator::onNewConnection);
}

ElmSimulator::~ElmSimulator() {
    for (auto& c : connections_) {
        c->answer.cancel();
        c->socket->disconnect();
        c->socket->abort();
        delete c->socket;
    }
}

bool ElmSimulator::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

quint16 ElmSimulator::port() const { return server_.serverPort(); }

void ElmSimulator::onNewConnection() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        ++accepted_;
        s->setParent(nullptr);
        auto c = std::make_unique<Connection>();
        c->socket = s;
        Connection* raw = c.get();
        connections_.push_back(std::move(c));
        connect(s, &QTcpSocket::readyRead, this, [this, raw] {
            raw->input += raw->socket->readAll();
            for (;;) {
                const auto end = raw->input.indexOf('\r');
                if (end < 0) break;
                QString command = QString::fromLatin1(raw->input.left(end));
                command.remove(QLatin1Char('\n'));
                raw->input.remove(0, end + 1);
                if (raw->busy && adapter_.busyInput() == SimBusyInput::stop) {
                    // Input while an answer is under way stops it, as on the chip;
                    // the interrupting input itself is not run.
                    raw->answer.cancel();
                    raw->busy = false;
                    raw->socket->write("STOPPED\r\r>");
                    raw->socket->flush();
                    continue;
                }
                raw->queue.push_back(command);
            }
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
        if (ex.what == SimExchange::What::hang) continue;
        if (ex.what == SimExchange::What::drop) {
            forget(c);  // c is gone from here on
            return;
        }
        c->busy = true;
        c->answer = rt::Timer(clock_, ex.delay, [this, c, bytes = ex.bytes] {
            c->busy = false;
            c->socket->write(bytes);
            c->socket->flush();
            pump(c);
        });
    }
}

void ElmSimulator::forget(Connection* c) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() != c) continue;
        std::unique_ptr<Connection> gone = std::move(*it);
        connections_.erase(it);
        gone->answer.cancel();
        gone->socket->disconnect();
        gone->socket->abort();
        gone->socket->deleteLater();
        return;
    }
}

void ElmSimulator::dropClients() {
    while (!connections_.empty()) forget(connections_.front().get());
}

}  // namespace mer::sim
