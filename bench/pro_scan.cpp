// A full scan of a simulated car with 12 answering control modules over a
// loopback TCP link; the simulated adapter takes 30 ms per exchange. Reports
// the exchanges and the floor they set (exchanges x 30 ms) beside the
// measured time, for the make's module table alone and with the address search.
#include "lib/core/obd/pro/run_full_scan.h"
#include "runtime/clock.h"
#include "tests/support/bench_main.h"
#include "tests/support/elm_sim_pro.h"
#include "tests/support/sim_tcp_rig.h"

#include <benchmark/benchmark.h>

#include <set>

namespace pro_scan_bench {

constexpr int kExchangeMs = 30;

void FullScan(benchmark::State& state) {
    const bool deep = state.range(0) != 0;
    // Engine and gearbox plus ten modules of the make's table.
    mer::sim::SimTcpRig rig(mer::sim::proCar(10), kExchangeMs);
    const std::set<mer::obd::ProPart> everything{mer::obd::ProPart::codes, mer::obd::ProPart::readiness,
                                                 mer::obd::ProPart::tests, mer::obd::ProPart::info,
                                                 mer::obd::ProPart::modules};
    std::size_t answering = 0;
    mer::sim::timeExchanges(state, rig, [&] {
        auto scan = mer::sim::runLive(mer::obd::runFullScan(*rig.link, rt::Clock::system().now(), std::nullopt, {},
                                                            everything, deep));
        answering = scan.modules ? scan.modules->answered().size() : 0;
        benchmark::DoNotOptimize(scan);
    });
    state.counters["modules"] = static_cast<double>(answering);
}

}  // namespace pro_scan_bench

BENCHMARK(pro_scan_bench::FullScan)->ArgName("deep")->Arg(0)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pro_scan_bench::FullScan)->ArgName("deep")->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
