#pragma once
// The main() body of a benchmark program that needs a Qt event loop.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace mer::bench {

// A program that shows widgets passes QApplication.
template <typename App = QCoreApplication>
inline int runWithQt(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    App app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace mer::bench
