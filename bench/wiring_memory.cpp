// The memory the wiring book takes at a hundred times the shipped book
// (bench/heavy_data.h): the peak resident set (VmHWM) of a process of its own
// that reads the book in English and builds one car's map with its search
// texts, against a process that reads the same file into a plain JSON
// document and keeps it (the baseline of the same run). The two run in turns,
// a new process each time. Counters (MiB, 1 MiB = 1,048,576 bytes): `MiB` and
// `plain_MiB` (medians), `spread_MiB` and `plain_spread_MiB` (highest less
// lowest), `ratio` (of the medians); `MB` is the book's median in millions of
// bytes.
#include "bench/against.h"
#include "bench/heavy_data.h"
#include "lib/core/wiring/wiring_book.h"
#include "tests/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

namespace wiring_memory_bench {

namespace heavy = mer::bench::heavy;

QByteArray bookBytes(const QString& folder) {
    QFile f(QDir(folder).filePath(QStringLiteral("wiring/wiring.json")));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The child's work: "book" or "plain" over the folder's wiring book. Prints
// the peak resident set in KiB.
int child(const QString& mode, const QString& folder) {
    {
        const QByteArray bytes = bookBytes(folder);
        if (mode == u"book") {
            const auto book = mer::wiring::WiringBook::parse(bytes, QStringLiteral("en"));
            // The car the wiring screen takes when none is chosen.
            const auto map = book->forCar(mer::wiring::WiringCar{});
            benchmark::DoNotOptimize(map->find(QStringLiteral("fuse")).parts.size());
        } else {
            const rt::Json plain = rt::parseJson(bytes);
            benchmark::DoNotOptimize(plain.size());
        }
    }
    std::printf("%ld\n", heavy::statusKiB("VmHWM"));
    return 0;
}

double peakMiB(const QString& mode, const QString& folder) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak-of"), mode, folder});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return -1;
    return p.readAllStandardOutput().trimmed().toDouble() / 1024;
}

void BM_WiringBookTimes100Peak(benchmark::State& state) {
    const QString folder = heavy::wiringFolder(heavy::kWiringTimes);
    std::vector<double> book, plain;
    for (auto _ : state) {
        plain.push_back(peakMiB(QStringLiteral("plain"), folder));
        book.push_back(peakMiB(QStringLiteral("book"), folder));
        if (book.back() < 0 || plain.back() < 0) state.SkipWithError("a child process failed");
    }
    mer::bench::countAgainst(state, book, plain, "plain", "_MiB");
    state.counters["MB"] = mer::bench::medianSpread(book).median * 1048576 / 1e6;
}
BENCHMARK(BM_WiringBookTimes100Peak)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace wiring_memory_bench

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--peak-of") == 0)
        return wiring_memory_bench::child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return mer::bench::runWithQt(argc, argv);
}
