#pragma once
// Benchmark helpers: a simulated adapter on a loopback TCP port with a link
// opened to it, and a loop that times the exchanges over it.
#include "lib/core/obd/link/obd_link.h"
#include "runtime/clock.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/elm_simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace mer::sim {

// The simulator answers each exchange after `exchangeMs` of real time.
struct SimTcpRig {
    SimTcpRig(SimCar car, int exchangeMs) : sim(rt::Clock::system(), std::move(car)), exchangeMs(exchangeMs) {
        if (!sim.listen()) throw std::runtime_error("simulator could not listen");
        sim.adapter().setDelay(rt::milliseconds(exchangeMs));
        link = mer::obd::tcpObdLink(ElmSimulator::host(), sim.port());
        runLive(link->open());
    }
    ~SimTcpRig() { runLive(link->close()); }

    ElmSimulator sim;
    std::unique_ptr<mer::obd::StreamObdLink> link;
    int exchangeMs;
};

// Runs `work` once per benchmark iteration and reports the exchanges per run,
// the floor they set (exchanges x the adapter's delay), the adapter's own
// time (its timers fire a little after their delay), the measured time and
// the measured time over the adapter's own.
template <typename Work>
void timeExchanges(benchmark::State& state, SimTcpRig& rig, Work work) {
    int exchanges = 0;
    qint64 elapsed = 0;
    double adapterMs = 0;
    for (auto _ : state) {
        rig.sim.adapter().clearLog();
        rig.sim.clearAnswerTime();
        QElapsedTimer t;
        t.start();
        work();
        elapsed += t.elapsed();
        exchanges += rig.sim.adapter().exchanges();
        adapterMs += static_cast<double>(rig.sim.answerTime().count()) / 1000.0;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["exchanges"] = exchanges / runs;
    state.counters["floor_ms"] = exchanges * rig.exchangeMs / runs;
    state.counters["measured_ms"] = static_cast<double>(elapsed) / runs;
    state.counters["over_floor_ms"] = (static_cast<double>(elapsed) - exchanges * rig.exchangeMs) / runs;
    state.counters["adapter_ms"] = adapterMs / runs;
    state.counters["over_adapter"] = adapterMs > 0 ? static_cast<double>(elapsed) / adapterMs : 0.0;
}

}  // namespace mer::sim
