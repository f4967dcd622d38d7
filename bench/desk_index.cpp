// The desk's local index taking in a signed-in workshop's whole stock list
// ("/shop/items" with 20,000 and 200,000 items) over an index already full
// (3,000 rows, a tenth of them in the answer again): the rows are merged and
// the index cut to its 3,000 newest. Against reading the same answer from its
// text in the same run (what every answer of that size costs before it
// reaches the index); the ratio of the two and the growth from 20,000 to
// 200,000 items are printed at the end. Beside them, the same answer taken
// in from its text as a long answer of the network is (BM_IndexStockListText),
// and the stock page read from it into its items (BM_ReadStockPage).
#include "lib/core/desk/offline/offline_index.h"
#include "lib/core/desk/stock.h"
#include "runtime/json_members.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kStored = 3000;

rt::Json item(int id) {
    return rt::Json{{"id", id},
                    {"kind", "part"},
                    {"name", "Oil filter " + std::to_string(id)},
                    {"brand", "Maker"},
                    {"qty", id % 40},
                    {"currency", "IQD"},
                    {"price", 5000 + id % 300},
                    {"barcode", std::to_string(6280000000LL + id)},
                    {"sku", "OF-" + std::to_string(id)},
                    {"extra", "not indexed"}};
}

// The answer's text: n items, the first tenth of them ids the index holds.
const std::string& answerText(int n) {
    static std::map<int, std::string> texts;
    auto& t = texts[n];
    if (t.empty()) {
        rt::Json a = rt::Json::object();
        a["data"] = rt::Json::array();
        for (int i = 0; i < n; ++i) a["data"].push_back(item(i < kStored / 10 ? 1 + i * 10 : kStored + i));
        t = rt::dumpJson(a);
    }
    return t;
}

// The index as stored before: 3,000 items, ids 1 to 3,000.
QString storedIndex() {
    rt::Json idx = rt::Json::object();
    for (int i = 1; i <= kStored; ++i) {
        rt::Json r = item(i);
        r.erase("extra");
        idx[std::to_string(i)] = std::move(r);
    }
    return rt::dumpJsonText(idx);
}

std::map<long, double> indexMs, readMs;

// An index already full, in a store of its own.
struct FullIndex {
    static const mer::DeskKeys& keys() {
        static const mer::DeskKeys k(mer::DeskScope{7, QString()});
        return k;
    }
    static const QString& stored() {
        static const QString text = storedIndex();
        return text;
    }
    mer::MemoryKvStore kv{{{keys()(QStringLiteral("idx.items")), stored()}}};
    mer::DeskIndex index{kv, keys()};

    // The answer's newest item was kept.
    void check(benchmark::State& state, int n) const {
        if (!index.itemSeen(kStored + n - 1)) state.SkipWithError("the newest item was not kept");
    }
};

void BM_IndexWholeStockList(benchmark::State& state) {
    const int n = int(state.range(0));
    const rt::Json answer = rt::parseJson(answerText(n));
    for (auto _ : state) {
        state.PauseTiming();
        FullIndex full;
        rt::Json copy = answer;
        state.ResumeTiming();
        rt::waitFor(full.index.index(QStringLiteral("/shop/items"), {}, std::move(copy)));
        state.PauseTiming();
        full.check(state, n);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The baseline: the same answer read from its text.
void BM_ReadStockListAnswer(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string& text = answerText(n);
    for (auto _ : state) benchmark::DoNotOptimize(rt::parseJson(text));
    state.SetItemsProcessed(state.iterations() * n);
}

// The same answer taken in from its text as a long answer of the network
// is: its rows by id (the fast reader, which checks the text), the few a
// merge may keep made into values, and merged.
void BM_IndexStockListText(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string& text = answerText(n);
    const QString path = QStringLiteral("/shop/items");
    for (auto _ : state) {
        state.PauseTiming();
        FullIndex full;
        state.ResumeTiming();
        const auto rows = rt::readJsonRows(text, {}, "data", "id", {"kind"});
        const std::size_t stored = std::max<std::size_t>(full.index.storedRows(path), mer::kDeskIndexRowsMax);
        rt::waitFor(full.index.indexRows(mer::DeskIndex::rowsOf(path, {}, *rows, stored)));
        state.PauseTiming();
        full.check(state, n);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The stock page read from the same text into its items (ItemsPage::read,
// the fast member reader), against the baseline's document.
void BM_ReadStockPage(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string& text = answerText(n);
    for (auto _ : state) benchmark::DoNotOptimize(mer::ItemsPage::read(text));
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_IndexWholeStockList)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IndexStockListText)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadStockPage)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadStockListAnswer)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each benchmark's mean time per iteration, by argument.
class Keeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.benchmark_name();
            const long n = std::stol(name.substr(name.find('/') + 1));
            if (name.rfind("BM_IndexWholeStockList", 0) == 0) indexMs[n] = r.GetAdjustedRealTime();
            if (name.rfind("BM_ReadStockListAnswer", 0) == 0) readMs[n] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    for (const auto& [n, ms] : indexMs)
        if (readMs.count(n))
            std::printf("%ld items: index %.1f ms, reading the answer %.1f ms: %.2f times the reading\n", n, ms,
                        readMs[n], ms / readMs[n]);
    if (indexMs.count(20000) && indexMs.count(200000))
        std::printf("index, growth from 20,000 to 200,000 items: exponent %.2f\n",
                    std::log10(indexMs[200000] / indexMs[20000]));
    return 0;
}
