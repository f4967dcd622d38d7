// The trouble-code lookup over a catalog of realistic size (10,000 code
// definitions): one lookup walks every definition once. The baseline is the
// bare walk comparing each definition's code with the query.
#include "lib/core/catalog/catalog.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/core/diagnosis/fault_outlook.h"
#include "tests/core/records/catalog_fixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const mer::CatalogBundle& bundle() {
    static const mer::CatalogBundle b = mer::CatalogBundle::fromJson(rt::parseJson(records_fixture::makeCatalogText()));
    return b;
}

// Baseline: one pass over the definitions with a plain comparison.
void BM_WalkDefinitions(benchmark::State& state) {
    const auto& defs = bundle().codeDefinitions();
    const QString code = QStringLiteral("P3500");
    for (auto _ : state) {
        int found = 0;
        for (const mer::CodeDefinition& d : defs)
            if (d.code == code) ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_WalkDefinitions)->Unit(benchmark::kMicrosecond);

// A typed code for a car of a known make: normalising, scope, level and the explanation.
void BM_LookupCode(benchmark::State& state) {
    const mer::VehicleContext car{QString::fromStdString(records_fixture::fixtureId("mk", 100)), std::nullopt,
                                  std::nullopt, std::nullopt};
    const QString code = QStringLiteral(" p3-500 ");
    for (auto _ : state)
        benchmark::DoNotOptimize(mer::lookupCode(bundle(), code, QStringLiteral("en"), std::nullopt, std::nullopt, car));
}
BENCHMARK(BM_LookupCode)->Unit(benchmark::kMicrosecond);

// Ranking an outlook of 60 expected faults against three codes.
void BM_RankOutlook(benchmark::State& state) {
    std::string text = R"({"items": [)";
    for (int i = 0; i < 60; ++i) {
        if (i) text += ',';
        text += R"({"id": "f)" + std::to_string(i) + R"(", "name": "F", "chance": 0.1, "codes": ["P0300-P0309", "~P03xx", "P01)" +
                std::to_string(10 + i % 90) + R"("], "symptoms": ["smoke"]})";
    }
    text += R"(], "modelCodes": {"P0301": {"faults": {"f1": 3, "f2": 1}}}})";
    const auto outlook = mer::FaultOutlook::tryParse(rt::parseJson(text));
    const QStringList codes{QStringLiteral("P0301"), QStringLiteral("P0171"), QStringLiteral("P0420")};
    for (auto _ : state) benchmark::DoNotOptimize(outlook->rank(codes, {}, {QStringLiteral("smoke")}));
}
BENCHMARK(BM_RankOutlook)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
