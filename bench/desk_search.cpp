// The desk search while offline, on every key press: DeskFinder over 20,000
// contacts and 50,000 jobs (with their cars), against a plain substring scan
// of the same rows in the same run: each row's texts lower-cased, digits made
// Latin, and scanned for the typed text. A key press must stay well under one
// frame (16 ms). The ratio of the two means is printed at the end.
#include "lib/core/desk/office_find.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kContacts = 20000;
constexpr int kJobs = 50000;

const QStringList& firstNames() {
    static const QStringList n{QStringLiteral("Ali"),   QStringLiteral("Hassan"), QStringLiteral("Sara"),
                               QStringLiteral("Omar"),  QStringLiteral("Zainab"), QStringLiteral("Karim"),
                               QStringLiteral("Noor"),  QStringLiteral("Mustafa"), QStringLiteral("علي"),
                               QStringLiteral("حسن"),   QStringLiteral("زينب"),   QStringLiteral("مصطفى")};
    return n;
}

const QStringList& cars() {
    static const QStringList c{QStringLiteral("Toyota Corolla"), QStringLiteral("Kia Rio"), QStringLiteral("Hyundai Elantra"),
                               QStringLiteral("Nissan Sunny"),   QStringLiteral("Chevrolet Cruze"), QStringLiteral("Mitsubishi Pajero")};
    return c;
}

struct Data {
    std::vector<mer::PlaceJob> jobs;
    rt::Json people = rt::Json::object();
    // The baseline's rows: the same texts, folded once.
    std::vector<QStringList> plain;
};

const Data& data() {
    static const Data d = [] {
        Data out;
        std::mt19937 rng(7);
        auto pick = [&](const QStringList& from) { return from[int(rng() % from.size())]; };
        auto phone = [&] { return QStringLiteral("07%1").arg(qulonglong(rng() % 1000000000ULL), 9, 10, QChar(u'0')); };
        for (int i = 1; i <= kContacts; ++i) {
            const QString name = pick(firstNames()) + u' ' + pick(firstNames()) + u' ' + QString::number(i);
            const QString ph = phone();
            rt::Json r = rt::Json::object();
            r["id"] = i;
            r["name"] = rt::fromQString(name);
            r["phone"] = rt::fromQString(ph);
            r["kind"] = "customer";
            out.people[std::to_string(i)] = std::move(r);
            out.plain.push_back({mer::DeskFinder::fold(name), ph});
        }
        for (int i = 1; i <= kJobs; ++i) {
            mer::PlaceJob j;
            j.id = i;
            j.no = QStringLiteral("J-%1").arg(i);
            j.car = pick(cars()) + QStringLiteral(" · %1 بغداد").arg(10000 + int(rng() % 90000));
            j.name = pick(firstNames()) + u' ' + pick(firstNames());
            j.phone = phone();
            out.plain.push_back({mer::DeskFinder::fold(j.no), mer::DeskFinder::fold(*j.car), mer::DeskFinder::fold(*j.name), *j.phone});
            out.jobs.push_back(std::move(j));
        }
        return out;
    }();
    return d;
}

// What the desk types, one key at a time: a name, a plate, a phone, a job
// number, an Arabic name and a miss.
const std::vector<QString>& keyPresses() {
    static const std::vector<QString> presses = [] {
        std::vector<QString> out;
        for (const QString& typed : {QStringLiteral("hassan zai"), QStringLiteral("45123 بغ"), QStringLiteral("0770 123"),
                                     QStringLiteral("j-4812"), QStringLiteral("زينب علي"), QStringLiteral("qqqq")})
            for (qsizetype n = 1; n <= typed.size(); ++n) out.push_back(typed.left(n));
        return out;
    }();
    return presses;
}

double gFinderNs = 0, gPlainNs = 0;

void BM_DeskFinderPerKeyPress(benchmark::State& state) {
    mer::DeskFinder f;
    f.addPeople(data().people);
    f.addJobs(data().jobs);
    const auto& presses = keyPresses();
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.find(presses[k++ % presses.size()], 50));
    state.counters["rows"] = double(f.size());
}
BENCHMARK(BM_DeskFinderPerKeyPress)->Unit(benchmark::kMicrosecond);

void BM_PlainSubstringScanPerKeyPress(benchmark::State& state) {
    const Data& d = data();
    const auto& presses = keyPresses();
    std::size_t k = 0;
    for (auto _ : state) {
        const QString q = mer::DeskFinder::fold(presses[k++ % presses.size()]).trimmed();
        std::vector<std::size_t> out;
        if (q.size() >= 2)
            for (std::size_t r = 0; r < d.plain.size(); ++r) {
                bool hit = false;
                for (const QString& t : d.plain[r])
                    if (t.contains(q)) {
                        hit = true;
                        break;
                    }
                if (hit && out.size() < 50) out.push_back(r);
            }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PlainSubstringScanPerKeyPress)->Unit(benchmark::kMicrosecond);

// Building the finder from the kept rows, as the screen does once offline.
void BM_BuildFinder(benchmark::State& state) {
    for (auto _ : state) {
        mer::DeskFinder f;
        f.addPeople(data().people);
        f.addJobs(data().jobs);
        benchmark::DoNotOptimize(f.size());
    }
}
BENCHMARK(BM_BuildFinder)->Unit(benchmark::kMillisecond);

// Prints each run's mean and the finder's time as a share of the scan's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_name.function_name == "BM_DeskFinderPerKeyPress") gFinderNs = r.GetAdjustedRealTime();
            if (r.run_name.function_name == "BM_PlainSubstringScanPerKeyPress") gPlainNs = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (gFinderNs > 0 && gPlainNs > 0)
            std::printf("desk search per key press: finder %.1f us, plain scan %.1f us, ratio %.3f (finder / scan)\n",
                        gFinderNs, gPlainNs, gFinderNs / gPlainNs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
