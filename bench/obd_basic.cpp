// A basic scan and live-value passes over a loopback TCP link to the
// simulated adapter, which takes 30 ms per exchange, also with a car that
// answers one request in time with something of its own that is no value. Reports the exchanges
// and the floor they set (exchanges x 30 ms) beside the measured time.
#include "lib/core/obd/protocol/elm327.h"
#include "tests/support/bench_main.h"
#include "tests/support/sim_tcp_rig.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace obd_basic_bench {

constexpr int kExchangeMs = 30;

struct Rig : mer::sim::SimTcpRig {
    Rig() : SimTcpRig(mer::sim::SimCar::can11(), kExchangeMs), elm(std::make_unique<mer::obd::Elm327>(*link)) {}
    std::unique_ptr<mer::obd::Elm327> elm;
};

void BasicScan(benchmark::State& state) {
    Rig rig;
    mer::sim::timeExchanges(state, rig, [&] {
        auto scan = mer::sim::runLive(rig.elm->scan());
        benchmark::DoNotOptimize(scan);
    });
}

void LivePasses(benchmark::State& state) {
    Rig rig;
    const auto session = mer::sim::runLive(rig.elm->start());
    const int passes = static_cast<int>(state.range(0));
    mer::sim::timeExchanges(state, rig, [&] {
        for (int i = 0; i < passes; ++i) benchmark::DoNotOptimize(mer::sim::runLive(rig.elm->live(session)));
    });
}

// A live pass on a car that answers the engine speed in time with an answer
// cut short: that answer is the request's own (no value), so the pass costs
// its exchanges and nothing more. The silent PIDs are asked again on every
// pass.
void GarbagePass(benchmark::State& state) {
    Rig rig;
    rig.sim.adapter().answerWith(QStringLiteral("010C"), QStringLiteral("7E8 04 41 0C"));
    const auto session = mer::sim::runLive(rig.elm->start());
    mer::sim::timeExchanges(state, rig, [&] {
        rig.elm->askAgain();
        benchmark::DoNotOptimize(mer::sim::runLive(rig.elm->live(session)));
    });
}

// A basic scan of a car that answers the odometer in time with fewer bytes
// than its frame announces.
void BasicScanGarbageOdometer(benchmark::State& state) {
    Rig rig;
    rig.sim.adapter().answerWith(QStringLiteral("01A6"), QStringLiteral("7E8 05 41 A6 01 E2"));
    mer::sim::timeExchanges(state, rig, [&] {
        rig.elm->askAgain();
        auto scan = mer::sim::runLive(rig.elm->scan());
        benchmark::DoNotOptimize(scan);
    });
}

}  // namespace obd_basic_bench

BENCHMARK(obd_basic_bench::BasicScan)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(obd_basic_bench::LivePasses)->Arg(100)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(obd_basic_bench::GarbagePass)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(obd_basic_bench::BasicScanGarbageOdometer)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
