// Searching the catalog's models on every key press: searchModels over a
// catalog of realistic size (5,000 models, 30,000 variants, about 24 MB of
// JSON), against a plain case-insensitive substring scan of the model names
// in the same run. A key press must stay well under one frame (16 ms).
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/catalog/model_search.h"
#include "tests/core/records/catalog_fixture.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <memory>
#include <vector>

namespace {

const std::string& catalogText() {
    static const std::string text = records_fixture::makeCatalogText();
    return text;
}

const mer::CatalogBundle& bundle() {
    static const mer::CatalogBundle b = mer::CatalogBundle::fromJson(rt::parseJson(catalogText()));
    return b;
}

// What the owner types, one key at a time: a Latin name with a space, an
// Arabic name with Arabic-Indic digits, a make and a model, a miss.
const std::vector<QString>& keyPresses() {
    static const std::vector<QString> presses = [] {
        std::vector<QString> out;
        for (const QString& typed : {QStringLiteral("Model 4321"), QStringLiteral("طراز ٤٣٢"),
                                     QStringLiteral("make 12 model 1812"), QStringLiteral("zzzz")})
            for (qsizetype n = 1; n <= typed.size(); ++n) out.push_back(typed.left(n));
        return out;
    }();
    return presses;
}

// The search of the picker, index built beforehand (as after the first key).
void BM_SearchModelsPerKeyPress(benchmark::State& state) {
    const mer::CatalogBundle& b = bundle();
    benchmark::DoNotOptimize(mer::searchModels(b, QStringLiteral("x"), 60));
    const auto& presses = keyPresses();
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(mer::searchModels(b, presses[k++ % presses.size()], 60));
    state.counters["catalogBytes"] = double(catalogText().size());
    state.counters["models"] = double(b.models().size());
    state.counters["variants"] = double(b.variants().size());
}
BENCHMARK(BM_SearchModelsPerKeyPress)->Unit(benchmark::kMicrosecond);

// The baseline: every name and alias of every model lower-cased and scanned
// for the typed text as it stands, first 60 in catalog order.
void BM_PlainSubstringScanPerKeyPress(benchmark::State& state) {
    const mer::CatalogBundle& b = bundle();
    const auto& presses = keyPresses();
    std::size_t k = 0;
    for (auto _ : state) {
        const QString q = presses[k++ % presses.size()].toLower();
        std::vector<const mer::CarModel*> out;
        for (const mer::CarModel& m : b.models()) {
            bool hit = false;
            for (const QString& t : m.names.all() + m.aliases)
                if (t.toLower().contains(q)) {
                    hit = true;
                    break;
                }
            if (hit && out.size() < 60) out.push_back(&m);
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PlainSubstringScanPerKeyPress)->Unit(benchmark::kMicrosecond);

// The first key press on a catalog as the program gets it: the index was
// built with the bundle on a worker thread, so the key press only searches.
void BM_FirstKeyPressOnAReadyCatalog(benchmark::State& state) {
    const mer::CatalogBundle& source = bundle();
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<const mer::CatalogBundle> fresh = mer::readyBundle(mer::CatalogBundle(source));
        state.ResumeTiming();
        benchmark::DoNotOptimize(mer::searchModels(*fresh, QStringLiteral("m"), 60));
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstKeyPressOnAReadyCatalog)->Unit(benchmark::kMillisecond);

// Building the index and searching on a new catalog: the work the worker
// thread now does before the first key press.
void BM_FirstSearchBuildsTheIndex(benchmark::State& state) {
    const mer::CatalogBundle& source = bundle();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<mer::CatalogBundle>(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mer::searchModels(*fresh, QStringLiteral("m"), 60));
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSearchBuildsTheIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
