// Reading a catalog of realistic size (200 makes, 5,000 models, 30,000
// variants, 10,000 code definitions) and the cost of its lookups: the first
// call of each lookup builds its index, later calls answer from it.
#include "lib/core/catalog/catalog.h"
#include "tests/core/records/catalog_fixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

const std::string& catalogText() {
    static const std::string text = records_fixture::makeCatalogText();
    return text;
}

const rt::Json& catalogJson() {
    static const rt::Json doc = rt::parseJson(catalogText());
    return doc;
}

QString variantId(int i) { return QString::fromStdString(records_fixture::fixtureId("va", i)); }

// Text to JSON document.
void BM_ParseCatalogText(benchmark::State& state) {
    const std::string& text = catalogText();
    for (auto _ : state) benchmark::DoNotOptimize(rt::parseJson(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ParseCatalogText)->Unit(benchmark::kMillisecond);

// The same text through the library's own reader, which builds each object
// member by member: the yardstick for the one above.
void BM_ParseCatalogTextLibraryReader(benchmark::State& state) {
    const std::string& text = catalogText();
    for (auto _ : state) benchmark::DoNotOptimize(rt::Json::parse(text));
}
BENCHMARK(BM_ParseCatalogTextLibraryReader)->Unit(benchmark::kMillisecond);

// JSON document to CatalogBundle.
void BM_ReadCatalogBundle(benchmark::State& state) {
    const rt::Json& doc = catalogJson();
    for (auto _ : state) benchmark::DoNotOptimize(mer::CatalogBundle::fromJson(doc));
}
BENCHMARK(BM_ReadCatalogBundle)->Unit(benchmark::kMillisecond);

// Both, as a stored catalog is loaded at start.
void BM_LoadCatalogFromText(benchmark::State& state) {
    const std::string& text = catalogText();
    for (auto _ : state) benchmark::DoNotOptimize(mer::CatalogBundle::fromJson(rt::parseJson(text)));
}
BENCHMARK(BM_LoadCatalogFromText)->Unit(benchmark::kMillisecond);

// The first variant lookup of a fresh bundle: builds the 30,000-entry index.
void BM_FirstVariantLookup(benchmark::State& state) {
    const mer::CatalogBundle source = mer::CatalogBundle::fromJson(catalogJson());
    const QString id = variantId(12345);
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<mer::CatalogBundle>(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh->variant(id));
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstVariantLookup)->Unit(benchmark::kMicrosecond);

// The first variantsOf of a fresh bundle: builds the groups of 5,000 models.
void BM_FirstVariantsOf(benchmark::State& state) {
    const mer::CatalogBundle source = mer::CatalogBundle::fromJson(catalogJson());
    const QString model = QString::fromStdString(records_fixture::fixtureId("mo", 77));
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<mer::CatalogBundle>(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh->variantsOf(model).size());
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstVariantsOf)->Unit(benchmark::kMicrosecond);

// Later lookups: random ids (a tenth of them unknown) on a warmed bundle.
void BM_LaterVariantLookup(benchmark::State& state) {
    const mer::CatalogBundle bundle = mer::CatalogBundle::fromJson(catalogJson());
    std::vector<QString> ids;
    std::mt19937 rng(7);
    for (int i = 0; i < 1024; ++i) ids.push_back(variantId(int(rng() % 33000)));
    benchmark::DoNotOptimize(bundle.variant(ids[0]));
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bundle.variant(ids[k++ & 1023]));
}
BENCHMARK(BM_LaterVariantLookup);

void BM_LaterModelsOf(benchmark::State& state) {
    const mer::CatalogBundle bundle = mer::CatalogBundle::fromJson(catalogJson());
    std::vector<QString> makes;
    for (int i = 0; i < 200; ++i) makes.push_back(QString::fromStdString(records_fixture::fixtureId("mk", i)));
    benchmark::DoNotOptimize(bundle.modelsOf(makes[0]).size());
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bundle.modelsOf(makes[k++ % 200]).size());
}
BENCHMARK(BM_LaterModelsOf);

// A code definition by id: a scan in catalog order (no index is kept).
void BM_DefinitionById(benchmark::State& state) {
    const mer::CatalogBundle bundle = mer::CatalogBundle::fromJson(catalogJson());
    const QString id = QString::fromStdString(records_fixture::fixtureId("def", int(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(bundle.definition(id));
}
BENCHMARK(BM_DefinitionById)->Arg(0)->Arg(5000)->Arg(9999)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
