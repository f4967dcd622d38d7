// Start-up of the program against a bare Qt window, in one run: the time from
// launching the process to its first painted frame, and the resident memory
// right after it. Each iteration starts a fresh process with its own empty
// MERVANE_HOME and no reachable server; the summary at the end gives the
// ratio of the medians (time) and the difference (memory), and for the
// launches made in turn (BM_InTurn) the median of the pairs' ratios. The bare
// window with the program's other libraries, in turn with the bare window
// (BM_LibrariesInTurn), shows what loading those libraries costs.
// The first frame here is the program's own report of its first paint event
// (offscreen unless QT_QPA_PLATFORM names another platform): the start-up the
// user sees, to the X server's first paint of the window, is
// bench_real_window's BM_StartUp, and where the two differ by more than 1.5
// times that is the figure to quote.
#include "bench/spawn.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace startup_bench {

struct Sample {
    double seconds = 0;
    double rssKiB = 0;
};

std::map<std::string, std::vector<Sample>>& samples() {
    static std::map<std::string, std::vector<Sample>> s;
    return s;
}

// Starts `program` and waits for its first-frame line; none on failure. The
// clock runs from posix_spawn to the line read, nothing of ours between: the
// home folder and the environment are made before it starts, and the line
// is read as soon as it comes (a launcher object and its event loop between
// them added some 25 ms to both sides).
std::optional<Sample> launch(const QString& program, const QProcessEnvironment& extra = {}) {
    QTemporaryDir home;
    std::vector<std::string> changes{"MERVANE_FIRST_FRAME_REPORT=1", "MERVANE_HOME=" + home.path().toStdString(),
                                     // Nothing listens there: the program starts offline.
                                     "MERVANE_SERVER_URL=http://127.0.0.1:9"};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) changes.push_back("QT_QPA_PLATFORM=offscreen");
    for (const QString& name : extra.keys()) changes.push_back((name + u'=' + extra.value(name)).toStdString());
    const std::vector<std::string> env = mer::bench::environmentWith(changes);
    const std::string exe = program.toStdString();
    const auto start = std::chrono::steady_clock::now();
    auto p = mer::bench::Spawned::start(exe, {}, env);
    if (!p) return std::nullopt;
    std::string line;
    const auto until = start + std::chrono::seconds(20);
    while (line.empty() && std::chrono::steady_clock::now() < until && p->running()) {
        pollfd fd{p->output(), POLLIN, 0};
        poll(&fd, 1, 100);
        for (const std::string& l : p->lines())
            if (line.empty()) line = l;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    p->stop(std::chrono::milliseconds(10000));
    const std::size_t at = line.find("first-frame rss_kb=");
    if (at == std::string::npos) return std::nullopt;
    return Sample{seconds, std::atof(line.c_str() + at + 19)};
}

void run(benchmark::State& state, const char* name, const char* program, const QProcessEnvironment& extra = {}) {
    for (auto _ : state) {
        const auto s = launch(QString::fromUtf8(program), extra);
        if (!s) {
            state.SkipWithError("the program did not report its first frame");
            return;
        }
        state.SetIterationTime(s->seconds);
        samples()[name].push_back(*s);
    }
    const auto& v = samples()[name];
    double rss = 0;
    for (const Sample& s : v) rss += s.rssKiB;
    state.counters["rss_MiB"] = v.empty() ? 0 : rss / v.size() / 1024.0;
}

void BM_BareWindow(benchmark::State& state) { run(state, "bare", MER_BARE_WINDOW_EXE); }
void BM_Mervane(benchmark::State& state) { run(state, "mervane", MER_MERVANE_EXE); }
// The program on the system's whole font configuration (the one the user's
// other programs read), as it started before it kept to its own fonts: what
// that costs, in the same run.
void BM_MervaneSystemFonts(benchmark::State& state) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("FONTCONFIG_FILE"), QStringLiteral("/etc/fonts/fonts.conf"));
    run(state, "system fonts", MER_MERVANE_EXE, env);
}
// The bare window and `program` in turn: each iteration starts both, one
// right after the other (which goes first alternates), so a change in the
// machine's load falls on both alike; the summary gives the median of the
// pairs' ratios. The time reported is the program's.
void inTurn(benchmark::State& state, const std::string& name, const char* program) {
    const QString bareProgram = QString::fromUtf8(MER_BARE_WINDOW_EXE);
    const QString other = QString::fromUtf8(program);
    bool bareFirst = true;
    for (auto _ : state) {
        std::optional<Sample> bare, it;
        if (bareFirst) bare = launch(bareProgram);
        it = launch(other);
        if (!bareFirst) bare = launch(bareProgram);
        bareFirst = !bareFirst;
        if (!bare || !it) {
            state.SkipWithError("a program did not report its first frame");
            return;
        }
        state.SetIterationTime(it->seconds);
        samples()["bare beside " + name].push_back(*bare);
        samples()[name + " in turn"].push_back(*it);
    }
}
void BM_InTurn(benchmark::State& state) { inTurn(state, "mervane", MER_MERVANE_EXE); }
// The bare window with the program's other libraries (bench_bare_window_libs)
// in turn with the bare window: what loading and binding them costs.
void BM_LibrariesInTurn(benchmark::State& state) { inTurn(state, "libraries", MER_BARE_WINDOW_LIBS_EXE); }
BENCHMARK(BM_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Mervane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_MervaneSystemFonts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_InTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_LibrariesInTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// MERVANE_BENCH_EARLIER=<program>: an earlier build of the program, kept
// aside, started in the same run for a before/after comparison.
QByteArray earlierProgram() { return qgetenv("MERVANE_BENCH_EARLIER"); }

void registerEarlier() {
    if (earlierProgram().isEmpty()) return;
    benchmark::RegisterBenchmark("BM_MervaneEarlier", [](benchmark::State& state) {
        const QByteArray program = earlierProgram();
        run(state, "earlier", program.constData());
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The goal of the ratio on this display: a real one (Xvfb, a desktop)
// within 1.5 times the bare window, offscreen within 2 times.
const char* goal() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");  // launch() makes an unset one offscreen
    return platform.isEmpty() || platform == "offscreen" ? "<= 2x offscreen" : "<= 1.5x";
}

// The pairs of the bare window and `name` made in turn, as two columns of
// seconds (empty when there are none).
struct Pairs {
    std::vector<double> bare, other;
};
Pairs pairsOf(const std::string& name) {
    const auto& all = samples();
    const auto b = all.find("bare beside " + name), o = all.find(name + " in turn");
    Pairs out;
    if (b == all.end() || o == all.end() || b->second.size() != o->second.size()) return out;
    for (std::size_t i = 0; i < b->second.size(); ++i) {
        out.bare.push_back(b->second[i].seconds);
        out.other.push_back(o->second[i].seconds);
    }
    return out;
}
// f(bare, other) of each pair.
std::vector<double> eachPair(const Pairs& p, double (*f)(double bare, double other)) {
    std::vector<double> out;
    for (std::size_t i = 0; i < p.bare.size(); ++i) out.push_back(f(p.bare[i], p.other[i]));
    return out;
}

void summaryInTurn() {
    const Pairs m = pairsOf("mervane");
    if (!m.bare.empty())
        std::printf("\nin turn, %zu pairs: bare %.1f ms, Mervane %.1f ms (medians), ratio of the medians %.2fx, "
                    "median of the pairs' ratios %.2fx (goal %s)\n",
                    m.bare.size(), median(m.bare) * 1000, median(m.other) * 1000, median(m.other) / median(m.bare),
                    median(eachPair(m, [](double bare, double other) { return other / bare; })), goal());
    const Pairs l = pairsOf("libraries");
    if (!l.bare.empty())
        std::printf("the program's other libraries, in turn, %zu pairs: bare %.1f ms, bare with them %.1f ms "
                    "(medians), %+.1f ms (median of the pairs' differences)\n",
                    l.bare.size(), median(l.bare) * 1000, median(l.other) * 1000,
                    median(eachPair(l, [](double bare, double other) { return other - bare; })) * 1000);
}

void summary() {
    summaryInTurn();
    const auto& all = samples();
    const auto b = all.find("bare"), m = all.find("mervane");
    if (b == all.end() || m == all.end() || b->second.empty() || m->second.empty()) return;
    std::vector<double> bt, bm, mt, mm;
    for (const Sample& s : b->second) bt.push_back(s.seconds), bm.push_back(s.rssKiB / 1024.0);
    for (const Sample& s : m->second) mt.push_back(s.seconds), mm.push_back(s.rssKiB / 1024.0);
    std::printf("\nstart-up to first frame (the programs' own report; on a display, bench_real_window's figure to the X server's\n"
                "first paint is the one to quote where they differ by more than 1.5x): bare %.1f ms, Mervane %.1f ms, ratio %.2fx (goal %s)\n",
                median(bt) * 1000, median(mt) * 1000, median(mt) / median(bt), goal());
    std::printf("fastest of each: bare %.1f ms, Mervane %.1f ms, ratio %.2fx\n", *std::min_element(bt.begin(), bt.end()) * 1000,
                *std::min_element(mt.begin(), mt.end()) * 1000,
                *std::min_element(mt.begin(), mt.end()) / *std::min_element(bt.begin(), bt.end()));
    std::printf("resident memory after it: bare %.1f MiB, Mervane %.1f MiB, +%.1f MiB, ratio %.2fx (goal <= bare + 60 MB)\n",
                median(bm), median(mm), median(mm) - median(bm), median(mm) / median(bm));
    for (const char* other : {"system fonts", "earlier"}) {
        const auto e = all.find(other);
        if (e == all.end() || e->second.empty()) continue;
        std::vector<double> et;
        for (const Sample& s : e->second) et.push_back(s.seconds);
        std::printf("%s: %.1f ms, ratio %.2fx; fastest %.1f ms, ratio %.2fx\n", other, median(et) * 1000,
                    median(et) / median(bt), *std::min_element(et.begin(), et.end()) * 1000,
                    *std::min_element(et.begin(), et.end()) / *std::min_element(bt.begin(), bt.end()));
    }
}

}  // namespace startup_bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    mer::bench::endChildrenOnSignals();
    startup_bench::registerEarlier();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    startup_bench::summary();
    return 0;
}
