// A basic scan and live-value passes over a loopback TCP link to the
// simulated adapter, which takes 30 ms per exchange. Reports the exchanges
// and the floor they set (exchanges x 30 ms) beside the measured time.
#include "lib/core/obd/elm327.h"
#include "lib/core/obd/obd_link.h"
#include "runtime/clock.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/elm_simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace obd_basic_bench {

constexpr int kExchangeMs = 30;

struct Rig {
    mer::sim::ElmSimulator sim{rt::Clock::system()};
    std::unique_ptr<mer::obd::StreamObdLink> link;
    std::unique_ptr<mer::obd::Elm327> elm;

    Rig() {
        if (!sim.listen()) throw std::runtime_error("simulator could not listen");
        sim.adapter().setDelay(rt::milliseconds(kExchangeMs));
        link = mer::obd::tcpObdLink(mer::sim::ElmSimulator::host(), sim.port());
        mer::sim::runLive(link->open());
        elm = std::make_unique<mer::obd::Elm327>(*link);
    }
    ~Rig() { mer::sim::runLive(link->close()); }
};

void report(benchmark::State& state, int exchanges, qint64 elapsedMs) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["exchanges"] = exchanges / runs;
    state.counters["floor_ms"] = exchanges * kExchangeMs / runs;
    state.counters["measured_ms"] = static_cast<double>(elapsedMs) / runs;
    state.counters["over_floor_ms"] = (static_cast<double>(elapsedMs) - exchanges * kExchangeMs) / runs;
}

void BasicScan(benchmark::State& state) {
    Rig rig;
    int exchanges = 0;
    qint64 elapsed = 0;
    for (auto _ : state) {
        rig.sim.adapter().clearLog();
        QElapsedTimer t;
        t.start();
        auto scan = mer::sim::runLive(rig.elm->scan());
        elapsed += t.elapsed();
        benchmark::DoNotOptimize(scan);
        exchanges += rig.sim.adapter().exchanges();
    }
    report(state, exchanges, elapsed);
}

void LivePasses(benchmark::State& state) {
    Rig rig;
    const auto session = mer::sim::runLive(rig.elm->start());
    const int passes = static_cast<int>(state.range(0));
    int exchanges = 0;
    qint64 elapsed = 0;
    for (auto _ : state) {
        rig.sim.adapter().clearLog();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < passes; ++i) benchmark::DoNotOptimize(mer::sim::runLive(rig.elm->live(session)));
        elapsed += t.elapsed();
        exchanges += rig.sim.adapter().exchanges();
    }
    report(state, exchanges, elapsed);
}

}  // namespace obd_basic_bench

BENCHMARK(obd_basic_bench::BasicScan)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(obd_basic_bench::LivePasses)->Arg(100)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
