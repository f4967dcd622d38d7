// The centre ranking, which runs on every rebuild of a screen that shows
// centres, against a baseline in the same run: the same entries put in order
// by std::stable_sort with a plain (tier, distance, id) comparison. Also the
// readers of a directory and a store catalogue of realistic size.
#include "lib/core/directory/center_ranking.h"
#include "lib/core/store/shop_records.h"
#include "runtime/json.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>

namespace {

// Generates a directory and a store catalogue from index arithmetic and a seeded generator, then
// times ranking and reading them. The ranking and its baseline take the same directory, origin and
// wanted services, so their figures can be set side by side. The order of these names matters,
// since a centre's services are picked by bit position in this array.
const char* kServices[] = {"diagnostics", "engine", "brakes", "tires", "oil", "ac", "electrical", "body"};

rt::Json directoryDoc(int centers) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(29.0, 37.0), lng(39.0, 48.0), avg(1.0, 5.0);
    rt::Json list = rt::Json::array();
    for (int i = 0; i < centers; ++i) {
        rt::Json c = rt::Json::object();
        c["id"] = i + 1;
        c["names"] = {{"en", "Centre " + std::to_string(i)}, {"ar", "مركز " + std::to_string(i)}};
        c["city"] = "c" + std::to_string(i % 18);
        // Every fifth centre, starting with the first, has no coordinates, so the ranking has to
        // cope with centres placed only by their city.
        if (i % 5) {
            c["lat"] = lat(rng);
            c["lng"] = lng(rng);
        }
        rt::Json services = rt::Json::array();
        // The low eight bits of the index choose the services: 6 is binary 110, so centre 6 offers
        // engine and brakes. Index 0 and every multiple of 256 offer none.
        for (int s = 0; s < 8; ++s)
            if ((i >> s) & 1) services.push_back(kServices[s]);
        c["services"] = services;
        c["makeIds"] = rt::Json::array({i % 3 ? "toyota" : "kia"});
        c["verified"] = i % 4 == 0;
        c["rating"] = {{"average", avg(rng)}, {"count", i % 40}};
        list.push_back(std::move(c));
    }
    rt::Json cities = rt::Json::array();
    // Eighteen cities match the i % 18 above, so no centre names a city that is absent from the
    // list.
    for (int i = 0; i < 18; ++i)
        cities.push_back({{"key", "c" + std::to_string(i)}, {"lat", 30.0 + i * 0.4}, {"lng", 44.0}});
    return {{"centers", list}, {"cities", cities}};
}

// Each size is built once and kept. References into a std::map stay valid when other sizes are
// added later, so returning one is sound.
const mer::Directory& directory(int centers) {
    static std::map<int, mer::Directory> kept;
    auto it = kept.find(centers);
    if (it == kept.end()) it = kept.emplace(centers, mer::Directory::fromJson(directoryDoc(centers))).first;
    return it->second;
}

// The baseline dereferences this without a check, so it must hold a value.
const std::optional<mer::Origin> kOrigin = mer::Origin{{33.31, 44.36}, false};

void BM_RankCenters(benchmark::State& state) {
    const mer::Directory& d = directory(int(state.range(0)));
    const QStringList wanted{QStringLiteral("brakes"), QStringLiteral("tires")};
    for (auto _ : state) benchmark::DoNotOptimize(mer::rankCenters(d, kOrigin, wanted, std::nullopt, QStringLiteral("kia")));
}
BENCHMARK(BM_RankCenters)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Baseline: the same entries, measured the same way, sorted by std::stable_sort.
void BM_RankBaselineStdStableSort(benchmark::State& state) {
    const mer::Directory& d = directory(int(state.range(0)));
    const QStringList wanted{QStringLiteral("brakes"), QStringLiteral("tires")};
    for (auto _ : state) {
        std::vector<mer::RankedCenter> out;
        for (const mer::ServiceCenter& c : d.centers) {
            // The first match wins: brakes gives 0, tires 1, diagnostics 2, and anything else is
            // dropped. Centre 6 gets tier 0, centre 8 (tires only) tier 1, centre 1 (diagnostics
            // only) tier 2, and centre 2 (engine only) is left out.
            int tier = c.services.contains(wanted[0]) ? 0 : c.services.contains(wanted[1]) ? 1 : c.services.contains(u"diagnostics") ? 2 : -1;
            if (tier < 0) continue;
            std::optional<mer::GeoPoint> p = c.point;
            if (!p)
                if (const mer::CityRef* city = d.city(c.city)) p = city->point;
            mer::RankedCenter r;
            r.center = c;
            if (p) r.km = mer::distanceKm(kOrigin->point, *p);
            r.tier = tier;
            out.push_back(std::move(r));
        }
        std::stable_sort(out.begin(), out.end(), [](const mer::RankedCenter& a, const mer::RankedCenter& b) {
            if (a.tier != b.tier) return a.tier < b.tier;
            // A centre with no known position counts as 1e12 km away, which puts it last within
            // its tier but still ahead of the next tier.
            const double ak = a.km.value_or(1e12), bk = b.km.value_or(1e12);
            if (ak != bk) return ak < bk;
            // Centres placed by the same city are equally far, so the id settles their order.
            return a.center.id < b.center.id;
        });
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RankBaselineStdStableSort)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ReadDirectory(benchmark::State& state) {
    const rt::Json doc = directoryDoc(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(mer::Directory::fromJson(doc));
}
BENCHMARK(BM_ReadDirectory)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ReadShopCatalogue(benchmark::State& state) {
    rt::Json products = rt::Json::array();
    for (int i = 0; i < state.range(0); ++i)
        products.push_back({{"id", i}, {"price", 1000 + i}, {"available", i % 9}, {"names", {{"en", "Part " + std::to_string(i)}}},
                            {"makeIds", rt::Json::array({"toyota", "kia"})}, {"photos", rt::Json::array({"/p/" + std::to_string(i) + ".jpg"})}});
    // The document is built as a JSON tree before the loop, so the timing covers Shop::of and no
    // text parsing.
    const rt::Json doc = {{"open", true}, {"products", products}};
    for (auto _ : state) benchmark::DoNotOptimize(mer::Shop::of(doc));
}
BENCHMARK(BM_ReadShopCatalogue)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
