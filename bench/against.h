#pragma once
// Figures of a benchmark run in turns against a baseline of the same run: the
// median of each side's runs with its spread, and their ratio, as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mer::bench {

struct MedianSpread {
    double median = 0;
    double spread = 0;  // highest less lowest
};

inline MedianSpread medianSpread(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back() - v.front()};
}

// Counters `<unit>` and `<base><unit>` (the medians), `spread<unit>` and
// `<base>spread<unit>`, and `ratio` (of the medians), e.g. with unit "_ms"
// and base "curl": "ms", "curl_ms", "spread_ms", "curl_spread_ms".
inline void countAgainst(benchmark::State& state, const std::vector<double>& mine, const std::vector<double>& base, const std::string& baseName,
                         const std::string& unit) {
    const MedianSpread m = medianSpread(mine), b = medianSpread(base);
    state.counters[unit.substr(1)] = m.median;
    state.counters["spread" + unit] = m.spread;
    state.counters[baseName + unit] = b.median;
    state.counters[baseName + "_spread" + unit] = b.spread;
    state.counters["ratio"] = b.median > 0 ? m.median / b.median : 0;
}

}  // namespace mer::bench
