#pragma once
// A simulated ELM327 Wi-Fi adapter on a loopback TCP port (127.0.0.1 only).
// Commands end with a carriage return; each is answered after the adapter's
// delay (taken from the clock handed in), one at a time, as a real adapter does.
// Input that arrives while an answer is under way stops it ("STOPPED"), or
// waits its turn (the adapter's SimBusyInput).
#include "runtime/clock.h"
#include "tests/support/elm_sim_adapter.h"

#include <QObject>
#include <QTcpServer>
#include <deque>
#include <memory>
#include <vector>

class QTcpSocket;

namespace mer::sim {

class ElmSimulator : public QObject {
public:
    explicit ElmSimulator(rt::Clock& clock, SimCar car = SimCar::can11());
    ~ElmSimulator() override;

    // Listens on 127.0.0.1 at a free port.
    bool listen();
    quint16 port() const;
    static QString host() { return QStringLiteral("127.0.0.1"); }

    ElmSimAdapter& adapter() { return adapter_; }
    SimCar& car() { return adapter_.car(); }

    // Closes every client connection now.
    void dropClients();
    int clients() const { return static_cast<int>(connections_.size()); }
    int accepted() const { return accepted_; }
    // The adapter's own time: from taking each command up to writing its
    // answer, summed over the answered commands since the last clear.
    rt::Micros answerTime() const { return answerTime_; }
    void clearAnswerTime() { answerTime_ = rt::Micros{0}; }

private:
    struct Connection;
    void onNewConnection();
    void pump(Connection* c);
    void forget(Connection* c);

    rt::Clock& clock_;
    ElmSimAdapter adapter_;
    QTcpServer server_;
    std::vector<std::unique_ptr<Connection>> connections_;
    int accepted_ = 0;
    rt::Micros answerTime_{0};
};

}  // namespace mer::sim
