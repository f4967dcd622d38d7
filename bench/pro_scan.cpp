// A full scan of a simulated car with 12 answering control modules over a
// loopback TCP link; the simulated adapter takes 30 ms per exchange. Reports
// the exchanges and the floor they set (exchanges x 30 ms) beside the
// measured time, for the make's module table alone and with the address search.
#include "lib/core/obd/obd_link.h"
#include "lib/core/obd/run_full_scan.h"
#include "runtime/clock.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/elm_sim_pro.h"
#include "tests/support/elm_simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace pro_scan_bench {

constexpr int kExchangeMs = 30;

struct Rig {
    // Engine and gearbox plus ten modules of the make's table.
    mer::sim::ElmSimulator sim{rt::Clock::system(), mer::sim::proCar(10)};
    std::unique_ptr<mer::obd::StreamObdLink> link;

    Rig() {
        if (!sim.listen()) throw std::runtime_error("simulator could not listen");
        sim.adapter().setDelay(rt::milliseconds(kExchangeMs));
        link = mer::obd::tcpObdLink(mer::sim::ElmSimulator::host(), sim.port());
        mer::sim::runLive(link->open());
    }
    ~Rig() { mer::sim::runLive(link->close()); }
};

void FullScan(benchmark::State& state) {
    const bool deep = state.range(0) != 0;
    Rig rig;
    const std::set<mer::obd::ProPart> everything{mer::obd::ProPart::codes, mer::obd::ProPart::readiness,
                                                 mer::obd::ProPart::tests, mer::obd::ProPart::info,
                                                 mer::obd::ProPart::modules};
    int exchanges = 0;
    qint64 elapsed = 0;
    std::size_t answering = 0;
    for (auto _ : state) {
        rig.sim.adapter().clearLog();
        QElapsedTimer t;
        t.start();
        auto scan = mer::sim::runLive(mer::obd::runFullScan(*rig.link, rt::Clock::system().now(), std::nullopt, {},
                                                            everything, deep));
        elapsed += t.elapsed();
        answering = scan.modules ? scan.modules->answered().size() : 0;
        benchmark::DoNotOptimize(scan);
        exchanges += rig.sim.adapter().exchanges();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["modules"] = static_cast<double>(answering);
    state.counters["exchanges"] = exchanges / runs;
    state.counters["floor_ms"] = exchanges * kExchangeMs / runs;
    state.counters["measured_ms"] = static_cast<double>(elapsed) / runs;
    state.counters["over_floor_ms"] = (static_cast<double>(elapsed) - exchanges * kExchangeMs) / runs;
}

}  // namespace pro_scan_bench

BENCHMARK(pro_scan_bench::FullScan)->ArgName("deep")->Arg(0)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pro_scan_bench::FullScan)->ArgName("deep")->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
