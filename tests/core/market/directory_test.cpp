// The directory's readers, banner validation, fault routing, ranking and the
// repository over a fake service.
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_images.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "tests/core/market/market_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace market_test;
using mer::BannerAd;
using mer::Directory;
using mer::DirectoryRepo;
using mer::GeoPoint;
using mer::Origin;
using mer::RankedCenter;
using mer::RankedIndex;
using mer::ServiceCenter;
using mtest::FakeAnswer;

// Checks the service directory from its JSON readers through fault routing and ranking to the
// repository and the image cache. The reader tests show which malformed entries are dropped and
// which fields get defaults. The ranking tests build small directories from JSON text, with
// centres laid out along one meridian so that their distances are known, and compare the order of
// ids. The repository tests run over a fake HTTP client, an in-memory store and a settable clock;
// their steps depend on order, since answers, stored records and the day carry over.
TEST(DirectoryRecords, Readers) {
    // A list, a text and null all give an empty directory rather than an error.
    for (const char* text : {"[]", "\"x\"", "null"}) {
        const Directory d = Directory::fromJson(j(text));
        EXPECT_TRUE(d.centers.empty() && d.cities.empty() && d.services.isEmpty() && d.faultRouting.empty() &&
                    d.maintenanceRouting.empty());
    }
    const Directory d = Directory::fromJson(j(R"({"centers": [
        {"id": 1, "names": {"en": "A"}, "lat": 33, "lng": 44.4, "verified": "true", "rating": {"average": 4, "count": 12},
         "repairs": {"held": 9}, "city": "", "offers": [{"id": 1, "titles": {"en": "10%"}}, {"id": 2}]},
        {"id": 2, "names": {"en": "B"}, "lat": 33, "rating": {"count": "12"}, "repairs": {"held": 9, "returned": 1}},
        {"id": 3.5, "names": {"en": "C"}}, {"id": 4, "names": {"en": " "}}],
      "cities": [{"key": "bgd", "lat": 33.3, "lng": 44.4}, {"key": "x", "lat": "1", "lng": 2}, {"key": 5, "lat": 1, "lng": 2}],
      "services": ["oil", 3], "faultRouting": [{"prefix": "p0", "services": ["engine", 1]}, {"prefix": "U"}],
      "maintenanceRouting": {"oil_service": ["oil"], "bad": "oil"}})"));
    // Centre 3.5 has no whole-number id and centre 4 only a blank name, so both are dropped and
    // two remain.
    ASSERT_EQ(d.centers.size(), 2u);
    const ServiceCenter& a = d.centers[0];
    ASSERT_TRUE(a.point);
    EXPECT_EQ(*a.point, (GeoPoint{33.0, 44.4}));
    // The text "true" is no boolean and does not make a centre verified.
    EXPECT_FALSE(a.verified);
    EXPECT_EQ(a.average, 4.0);
    EXPECT_EQ(a.count, 12);
    // Repairs need both figures: "held" alone gives none, while centre 2 with 9 and 1 has them.
    EXPECT_FALSE(a.repairs);
    EXPECT_EQ(a.city, q(""));
    EXPECT_EQ(a.offers.size(), 1u);
    const ServiceCenter& b = d.centers[1];
    // A latitude without a longitude is no point. In the same centre the count "12" is a text and
    // reads as 0, and the missing city reads as the empty key, just like the explicit "" of centre
    // 1.
    EXPECT_FALSE(b.point);
    EXPECT_FALSE(b.average);
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(b.repairs, (mer::CenterRepairs{9, 1}));
    EXPECT_EQ(b.city, q(""));
    // "x" has its latitude as text and the third city has a number for a key, so only "bgd" is
    // left.
    ASSERT_EQ(d.cities.size(), 1u);
    EXPECT_EQ(d.services, QStringList{q("oil")});
    ASSERT_EQ(d.faultRouting.size(), 1u);
    // Prefixes are stored in upper case, which lets codes be matched in one form. The "U" entry
    // has no services list and is dropped; an empty list would have been kept, as the routing test
    // shows.
    EXPECT_EQ(d.faultRouting[0].prefix, q("P0"));
    EXPECT_EQ(d.maintenanceRouting.size(), 1u);

    // withCenter replaces by id and returns a new directory. An id that is not there changes
    // nothing: centre 99 is not added.
    const Directory same = d.withCenter(*ServiceCenter::tryParse(j(R"({"id": 99, "names": {"en": "Z"}})")));
    EXPECT_EQ(same.centers.size(), 2u);
    EXPECT_EQ(same.centers[0].names.of(u"en"), q("A"));
    const Directory rated = d.withCenter(d.centers[1].withRating(4.5, 3));
    EXPECT_EQ(rated.centers[1].average, 4.5);
    EXPECT_EQ(rated.centers[1].names.of(u"en"), q("B"));
}

TEST(DirectoryRecords, BannerValidation) {
    struct Row {
        const char* fields;
        const char* action;
        std::optional<QString> value;
    } rows[] = {
        {R"("action": "url", "actionValue": "HTTPS://Example.test/x")", "url", q("HTTPS://Example.test/x")},
        {R"("action": "url", "actionValue": "http://example.test")", "none", std::nullopt},
        {R"x("action": "url", "actionValue": "javascript:alert(1)")x", "none", std::nullopt},
        {R"("action": "url")", "none", std::nullopt},
        {R"("action": "phone", "actionValue": "+9647701234567")", "phone", q("+9647701234567")},
        {R"("action": "whatsapp", "actionValue": "+964 770 123 4567")", "none", std::nullopt},
        {R"("action": "phone", "actionValue": "12345")", "none", std::nullopt},
        {R"("action": "phone", "actionValue": "١٢٣٤٥٦٧")", "none", std::nullopt},
        {R"("action": "center", "actionValue": "x")", "none", std::nullopt},
        {R"("action": "center", "centerId": 4)", "center", std::nullopt},
        {R"("action": "launch", "actionValue": "https://x.test")", "none", std::nullopt},
        {R"("actionValue": "https://x.test")", "none", std::nullopt},
    };
    // The scheme is matched without regard to case but the value keeps its spelling; http and
    // javascript are refused. Phone numbers with spaces, with five digits or with digits outside
    // ASCII are refused too. A refused action becomes "none" and loses its value, so what was
    // refused cannot be opened by mistake, yet the banner itself stays.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fields);
        const auto b = BannerAd::tryParse(j(std::string(R"({"id": 1, "titles": {"en": "Sale"}, )") + r.fields + "}"));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->action, q(r.action));
        EXPECT_EQ(b->actionValue, r.value);
        // No row gives a category, so this is the default.
        EXPECT_EQ(b->category, q("other"));
    }
    // Without a title or with a text for an id there is no banner at all, in contrast to a bad
    // action, which only disables the tap. The centre id survives even then.
    EXPECT_FALSE(BannerAd::tryParse(j(R"({"id": 1, "titles": {}})")));
    EXPECT_FALSE(BannerAd::tryParse(j(R"({"id": "1", "titles": {"en": "x"}})")));
    EXPECT_EQ(BannerAd::tryParse(j(R"({"id": 1, "titles": {"en": "x"}, "centerId": 3, "action": "url"})"))->centerId, 3);
}

TEST(DirectoryRecords, FaultRoutingTakesTheLongestPrefix) {
    const Directory d = Directory::fromJson(j(R"({"faultRouting": [
        {"prefix": "P0", "services": ["engine"]}, {"prefix": "P03", "services": ["engine", "electrical"]},
        {"prefix": "P04", "services": ["exhaust"]}, {"prefix": "P04", "services": ["second"]},
        {"prefix": "U", "services": []}]})"));
    const Directory catchAll = Directory::fromJson(j(R"({"faultRouting": [{"prefix": "", "services": ["any"]}]})"));
    struct Row {
        const Directory* d;
        std::optional<QString> code;
        QStringList definition;
        QStringList services;
    } rows[] = {
        {&d, q("  p0301 "), {}, {q("engine"), q("electrical")}},
        {&d, q("P0101"), {}, {q("engine")}},
        {&d, q("B1000"), {}, {q("diagnostics")}},
        {&d, q("P0420"), {}, {q("exhaust")}},  // the first of equal length
        {&d, q("U0100"), {}, {}},              // an empty list, not diagnostics
        {&d, q("P0301"), {q("brakes")}, {q("brakes")}},
        {&d, std::nullopt, {}, {q("diagnostics")}},
        {&catchAll, q("C1234"), {}, {q("any")}},
    };
    // "  p0301 " is trimmed and put in upper case, then matches both P0 and P03; the longer P03
    // wins. P0101 matches only P0. Services from the fault's own definition go before any routing,
    // and diagnostics is the fallback when no prefix matches or there is no code. An empty prefix
    // matches every code, so it takes the place of that fallback.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code.value_or(q("-")).toStdString());
        EXPECT_EQ(r.d->servicesForCode(r.code, r.definition), r.services);
    }
}

TEST(CenterRanking, Distance) {
    // Two points on one meridian, one degree apart: half a degree is 0.0087266 radians, and times
    // 12742 that gives about 111.19 km, the figure checked next.
    EXPECT_NEAR(mer::distanceKm({33, 44}, {34, 44}), 12742 * std::asin(std::sin(0.5 * M_PI / 180)), 1e-9);
    EXPECT_NEAR(mer::distanceKm({33, 44}, {34, 44}), 111.19, 0.01);
    EXPECT_EQ(mer::distanceKm({33.3, 44.4}, {33.3, 44.4}), 0.0);
    // At opposite points the arcsine's argument reaches 1, and rounding past 1 would give NaN. The
    // expected value is about 20015 km.
    EXPECT_NEAR(mer::distanceKm({0, 0}, {0, 180}), 12742 * M_PI / 2, 1e-6);  // antipodes stay finite
}

namespace {

// A centre at `km` north of (33, 44).
std::string center(int id, const char* services, std::optional<double> km, const char* extra = "") {
    // Services are passed as raw JSON, so "[]" means none. The id also goes into the name, because
    // a centre without a name would be dropped by the reader.
    std::string s = R"({"id": )" + std::to_string(id) + R"(, "names": {"en": "C)" + std::to_string(id) +
                    R"("}, "services": )" + services;
    // Kilometres are turned into degrees of latitude: 3.00 km is about 0.026980 degrees, so the
    // latitude is 33.026980. std::to_string writes six decimals, which is a step of roughly 0.1 m
    // and far below the differences these tests rely on. Without a distance the centre has no
    // point.
    if (km) s += R"(, "lat": )" + std::to_string(33.0 + *km / 111.19492664455873) + R"(, "lng": 44)";
    // The extra fields are appended as they are, so they must begin with a comma.
    return s + extra + "}";
}

Directory directoryOf(const std::vector<std::string>& centers, const char* rest = "") {
    // The rest goes in after the centres list and must also begin with a comma, as the cities do
    // further down.
    std::string s = R"({"centers": [)";
    for (size_t i = 0; i < centers.size(); ++i) s += (i ? "," : "") + centers[i];
    return Directory::fromJson(j(s + "]" + rest + "}"));
}

std::vector<qint64> ids(const std::vector<RankedCenter>& list) {
    std::vector<qint64> out;
    for (const auto& r : list) out.push_back(r.center.id);
    return out;
}

// The false says that the position is exact; with true, results are marked approximate.
const Origin kHere{{33.0, 44.0}, false};

}  // namespace

TEST(CenterRanking, TiersAndFilters) {
    const Directory d = directoryOf({center(1, R"(["brakes"])", 5), center(2, R"(["tires"])", 1),
                                     center(3, R"(["diagnostics"])", 1), center(4, R"(["wash"])", 1)});
    const auto ranked = mer::rankCenters(d, kHere, {q("brakes"), q("tires")});
    // The tier goes before the distance: centre 1 offers brakes, the first service asked for, and
    // leads at 5 km over centre 2 with tires at 1 km. Diagnostics comes last as a substitute, and
    // the centre that only washes is left out.
    EXPECT_EQ(ids(ranked), (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(ranked[0].tier, 0);
    EXPECT_EQ(ranked[1].tier, 1);
    EXPECT_EQ(ranked[2].tier, 2);
    // Asked for by name, diagnostics is an ordinary service and nothing else stands in for it.
    EXPECT_EQ(ids(mer::rankCenters(d, kHere, {q("diagnostics")})), (std::vector<qint64>{3}));
    const auto all = mer::rankCenters(d, kHere, {});
    EXPECT_EQ(all.size(), 4u);
    // With no service asked for there is nothing to grade by, so all four are kept in tier 0.
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const RankedCenter& r) { return r.tier == 0; }));
    // centersOffering leaves out the diagnostics substitute. It also treats an empty wish
    // differently: no services gives no centres, where rankCenters gives all of them.
    EXPECT_EQ(ids(mer::centersOffering(d, kHere, {q("brakes"), q("tires")}, std::nullopt)), (std::vector<qint64>{1, 2}));
    EXPECT_TRUE(mer::centersOffering(d, kHere, {}, std::nullopt).empty());
}

TEST(CenterRanking, TheDistanceBand) {
    // 3.00 and 3.04 km: the distance does not decide, the make does.
    Directory d = directoryOf({center(1, "[]", 3.00), center(2, "[]", 3.04, R"(, "makeIds": ["kia"])")});
    // The gap of 0.04 km is too small to count, so the matching make puts centre 2 first although
    // it is farther away.
    EXPECT_EQ(ids(mer::rankCenters(d, kHere, {}, std::nullopt, q("kia"))), (std::vector<qint64>{2, 1}));
    // 3.00 and 3.06 km: the nearer first whatever the rest says.
    d = directoryOf({center(1, "[]", 3.00), center(2, "[]", 3.06, R"(, "makeIds": ["kia"], "verified": true)")});
    // At 0.06 km the gap counts. Centre 2 has both the make and the verified mark and still comes
    // second, so these two cases pin the band's edge between 0.04 and 0.06 km.
    EXPECT_EQ(ids(mer::rankCenters(d, kHere, {}, std::nullopt, q("kia"))), (std::vector<qint64>{1, 2}));
    // Without an origin: make, verified, rating, id.
    d = directoryOf({center(5, "[]", 1), center(4, "[]", 2, R"(, "rating": {"average": 4.5})"),
                     center(3, "[]", 3, R"(, "verified": true)"), center(2, "[]", 4, R"(, "rating": {"average": 0.0})"),
                     center(1, "[]", 5, R"(, "makeIds": ["kia"])")});
    const auto ranked = mer::rankCenters(d, std::nullopt, {}, std::nullopt, q("kia"));
    // The centres are listed from 5 down to 1 with growing distances, so neither the input order
    // nor a distance could give this result. Centre 1 leads by make, 3 by being verified and 4 by
    // its rating.
    EXPECT_EQ(ids(ranked), (std::vector<qint64>{1, 3, 4, 2, 5}));
    EXPECT_FALSE(ranked[0].km);
}

TEST(CenterRanking, AChainOfNearTiesStillSortsEveryEntryOnce) {
    // Every neighbour is within the band, the ends are not: no strict weak
    // order exists. The result must hold every centre once, with tiers in
    // order and any two entries further apart than the band in distance order.
    std::vector<std::string> centers;
    // 37 and 300 share no factor, so i * 37 % 300 takes each value from 0 to 299 once, in
    // scattered order: 0, 37, 74 and so on. The distances thus run from 1.00 to 9.97 km in steps
    // of 0.03, and the ids from 1000 down to 701.
    for (int i = 0; i < 300; ++i) {
        const char* services = i % 3 == 0 ? R"(["diagnostics"])" : R"(["brakes"])";
        centers.push_back(center(1000 - i, services, 1.0 + (i * 37 % 300) * 0.03,
                                 i % 7 == 0 ? R"(, "verified": true)" : ""));
    }
    const Directory d = directoryOf(centers);
    const auto ranked = mer::rankCenters(d, kHere, {q("brakes")});
    // std::sort has undefined behaviour when its comparison is no strict weak order, and could
    // then lose or repeat entries. The size alone would not show that, hence the search for
    // repeated ids below.
    ASSERT_EQ(ranked.size(), 300u);
    auto sorted = ids(ranked);
    // Sorting the ids brings repeated ones next to each other, where adjacent_find sees them. 300
    // entries without a repeat are all 300 centres.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (size_t i = 1; i < ranked.size(); ++i) EXPECT_LE(ranked[i - 1].tier, ranked[i].tier);
}

TEST(CenterRanking, PointsCitiesAndApproximation) {
    const Directory d = directoryOf({center(1, "[]", std::nullopt, R"(, "city": "bgd")"), center(2, "[]", std::nullopt, R"(, "city": "nowhere")"),
                                     center(3, "[]", 200, R"(, "city": "erb")"), center(4, "[]", std::nullopt)},
                                    R"(, "cities": [{"key": "bgd", "lat": 33.0, "lng": 44.0}])");
    const auto ranked = mer::rankCenters(d, kHere, {});
    // Centre 1 has no point of its own but its city has one, 0 km away. Centre 3 is measured by
    // its own point, though its city is not in the list. Centres 2 and 4 have neither and go last,
    // whatever the distance of the others.
    EXPECT_EQ(ids(ranked), (std::vector<qint64>{1, 3, 2, 4}));
    EXPECT_NEAR(*ranked[0].km, 0.0, 1e-9);
    EXPECT_TRUE(ranked[0].approximate);   // measured to the centre's city
    EXPECT_FALSE(ranked[1].approximate);
    EXPECT_FALSE(ranked[2].km);
    const auto fromCity = mer::rankCenters(d, Origin{{33.0, 44.0}, true}, {});
    // An approximate origin marks all entries, even centre 3 with its own point and the two
    // without any distance.
    EXPECT_TRUE(std::all_of(fromCity.begin(), fromCity.end(), [](const RankedCenter& r) { return r.approximate; }));
    EXPECT_EQ(ids(mer::rankCenters(d, kHere, {}, q("bgd"))), (std::vector<qint64>{1}));
    // Asking for the empty key matches nothing, so centres without a city do not turn up as if
    // they shared one.
    EXPECT_TRUE(mer::rankCenters(d, kHere, {}, q("")).empty());  // 4 has the empty city key
}

TEST(CenterRanking, PlacesNameTheSameCentresAndNeverAnotherOne) {
    const Directory d = directoryOf({center(1, R"(["brakes"])", 5), center(2, R"(["tires"])", 1),
                                     center(3, R"(["diagnostics"])", 1), center(4, R"(["brakes"])", 2, R"(, "verified": true)")});
    // A place holds an index, an id and the ranking's figures instead of a copy of the centre;
    // rankedAt turns it back into a ranked centre for a given directory. Here the order is 4, 1,
    // 2, 3, since brakes leads and 4 is nearer than 1.
    const auto places = mer::rankCenterIndexes(d, kHere, {q("brakes"), q("tires")});
    const auto ranked = mer::rankCenters(d, kHere, {q("brakes"), q("tires")});
    ASSERT_EQ(places.size(), ranked.size());
    for (size_t i = 0; i < places.size(); ++i) {
        const std::optional<RankedCenter> at = mer::rankedAt(d, places[i]);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->center.id, ranked[i].center.id);
        EXPECT_EQ(at->tier, ranked[i].tier);
        EXPECT_EQ(at->km, ranked[i].km);
        EXPECT_EQ(at->approximate, ranked[i].approximate);
    }
    // A refreshed directory without centre 1: places ranked before it hold
    // other centres now, and are not taken for them.
    const Directory fresh = directoryOf({center(2, R"(["tires"])", 1), center(3, R"(["diagnostics"])", 1)});
    // Centre 1 was at index 0, where centre 2 is now, so an index alone would name the wrong
    // centre. The stored id reveals this. Getting nothing back is allowed here; getting another
    // centre is not.
    for (const RankedIndex& p : places) {
        const std::optional<RankedCenter> at = mer::rankedAt(fresh, p);
        if (at) EXPECT_EQ(at->center.id, p.id);
    }
    // Centre 4 was at index 3 and the new directory has two entries, so the index must be checked
    // against the size before it is used.
    EXPECT_FALSE(mer::rankedAt(fresh, places.front()));  // centre 4, first, was at the last place
}

TEST(CenterRanking, AKeptRankerRanksAsAFreshRankingDoes) {
    // One ranker asked again and again, the origin, services, city and make
    // changing between the asks, and once for another directory.
    const Directory d = directoryOf(
        {center(1, R"(["brakes"])", 5, R"(, "city": "bgd")"), center(2, R"(["tires", "brakes"])", 1, R"(, "city": "erb", "verified": true)"),
         center(3, R"(["diagnostics"])", std::nullopt, R"(, "city": "bgd")"), center(4, R"(["wash"])", 2.02, R"(, "city": "bgd", "makeIds": ["kia"])"),
         center(5, R"(["brakes", "diagnostics"])", 2, R"(, "rating": {"average": 4.5}, "city": "bgd")"), center(6, "[]", std::nullopt),
         center(7, R"(["tires"])", 40, R"(, "city": "")")},
        R"(, "cities": [{"key": "bgd", "lat": 33.5, "lng": 44.0}, {"key": "erb", "lat": 36.0, "lng": 44.0}])");
    // This one shares id 1 with the first directory but has it at index 1 instead of 0 and at
    // another distance, so anything kept from the first directory would show.
    const Directory other = directoryOf({center(9, R"(["brakes"])", 3), center(1, R"(["brakes"])", 1)});
    struct Ask {
        const Directory* d;
        std::optional<Origin> origin;
        QStringList wanted;
        std::optional<QString> city;
        std::optional<QString> make;
    } asks[] = {
        {&d, kHere, {}, std::nullopt, std::nullopt},
        {&d, kHere, {q("brakes")}, std::nullopt, std::nullopt},
        {&d, kHere, {q("brakes")}, q("bgd"), std::nullopt},
        {&d, Origin{{36.0, 44.0}, true}, {q("tires"), q("brakes")}, std::nullopt, q("kia")},  // another origin
        {&d, Origin{{36.0, 44.0}, true}, {q("wash")}, q("bgd"), q("kia")},
        {&d, std::nullopt, {q("brakes")}, std::nullopt, std::nullopt},
        {&d, kHere, {q("unknown")}, std::nullopt, std::nullopt},  // back to the first origin
        {&d, kHere, {}, q("nowhere"), std::nullopt},
        {&d, kHere, {}, q(""), std::nullopt},
        {&other, kHere, {q("brakes")}, std::nullopt, std::nullopt},
        {&d, kHere, {q("brakes")}, std::nullopt, std::nullopt},
    };
    // One ranker serves all asks, while rankCenterIndexes starts anew each time and gives the
    // expected result.
    mer::CenterRanker ranker(d);
    int at = 0;
    // The order of the asks is the test. The origin changes at trace numbers 3, 5 and 6, the
    // directory at 9 and 10; in between, the origin stays and only services, city or make change.
    // Anything the ranker keeps between calls must be renewed at those points, or its distances or
    // indexes differ from the fresh ones.
    for (const Ask& a : asks) {
        SCOPED_TRACE(at++);
        const auto kept = ranker.rank(*a.d, a.origin, a.wanted, a.city, a.make);
        const auto fresh = mer::rankCenterIndexes(*a.d, a.origin, a.wanted, a.city, a.make);
        ASSERT_EQ(kept.size(), fresh.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].index, fresh[i].index);
            EXPECT_EQ(kept[i].id, fresh[i].id);
            // Compared exactly, not within a tolerance: the kept ranker has to arrive at the very
            // same numbers.
            EXPECT_EQ(kept[i].km, fresh[i].km);
            EXPECT_EQ(kept[i].approximate, fresh[i].approximate);
            EXPECT_EQ(kept[i].tier, fresh[i].tier);
        }
    }
}

namespace {

// The repository is built from the client, store and clock above it, so it must be declared after
// them. Further repositories made over the same store stand for a restart of the app.
struct DirectoryRepoTest : ::testing::Test {
    FakeApi fake;
    mer::MemoryKvStore kv;
    rt::FakeClock clock{rt::utcTime(2025, 6, 1, 12)};
    DirectoryRepo repo{fake.api, kv, clock};
    std::string stored(const char* key) const { return kv.getString(q(key)).value_or(q("<none>")).toStdString(); }
    // Only the path is compared, not the method, so this counts any request sent there.
    int postsTo(const char* path) const { return int(fake.http.requestsTo(q(path)).size()); }
};

// The single centre has id 4, which banner 3 below refers to; banner 5 refers to 99, which does
// not exist here.
const char* kDirectory = R"({"centers": [{"id": 4, "names": {"en": "Four"}}]})";
const char* kBanners = R"({"banners": [
    {"id": 1, "titles": {"en": "One"}, "placements": ["centers"]},
    {"id": 2, "titles": {"en": "Two"}, "placements": ["centers", "home"]},
    {"id": 3, "titles": {"en": "Three"}, "placements": ["centers"], "action": "center", "centerId": 4},
    {"id": 5, "titles": {"en": "Five"}, "placements": ["centers"], "action": "center", "centerId": 99}]})";

}  // namespace

TEST_F(DirectoryRepoTest, RefreshWithTheEntityTag) {
    // No answer is registered yet. Refreshing must neither throw nor report a change, and it
    // leaves the directory empty.
    rt::waitFor(repo.refresh());  // first start without anything
    EXPECT_FALSE(rt::waitFor(repo.refresh()));
    EXPECT_TRUE(repo.directory().centers.empty());

    fake.http.on("GET", q("/api/v1/service-centers"), FakeAnswer::status(200, kDirectory, {{"ETag", "\"d1\""}}), 1);
    // The banners answer is registered for two uses, so the next refresh gets the same text again.
    fake.http.on("GET", q("/api/v1/banners"), FakeAnswer::status(200, kBanners), 2);
    EXPECT_TRUE(rt::waitFor(repo.refresh()));
    EXPECT_EQ(stored("directory.etag"), "\"d1\"");
    // The body is stored as received, not written anew from what was read. Comparing texts to
    // detect a change depends on that.
    EXPECT_EQ(stored("directory.banners"), kBanners);
    EXPECT_EQ(repo.banners().size(), 4u);

    fake.http.on("GET", q("/api/v1/service-centers"), FakeAnswer::status(304), 1);
    // With the list emptied, index 0 below is the directory request of the next refresh.
    fake.http.clearRequests();
    EXPECT_FALSE(rt::waitFor(repo.refresh()));  // 304 and the same banners text: nothing changed
    EXPECT_EQ(headerOf(fake.http.requests()[0], "If-None-Match"), q("\"d1\""));

    // A 200 without a tag keeps the earlier tag; a banners text that differs in white space is a change.
    fake.http.on("GET", q("/api/v1/service-centers"), FakeAnswer::status(200, R"({"centers": []})"), 1);
    fake.http.on("GET", q("/api/v1/banners"), FakeAnswer::status(200, QByteArray(kBanners) + " "), 1);
    EXPECT_TRUE(rt::waitFor(repo.refresh()));
    // The body was replaced although the tag stayed, so the next request still sends "d1".
    EXPECT_EQ(stored("directory.etag"), "\"d1\"");
    EXPECT_EQ(stored("directory.json"), R"({"centers": []})");

    // Failures and unreadable bodies keep everything.
    fake.http.on("GET", q("/api/v1/service-centers"), FakeAnswer::status(200, "{broken"), 1);
    fake.http.on("GET", q("/api/v1/banners"), FakeAnswer::fail(q("timeout")), 1);
    // The directory body is broken and the banners time out. Neither replaces what is stored, and
    // the refresh reports no change instead of throwing.
    EXPECT_FALSE(rt::waitFor(repo.refresh()));
    EXPECT_EQ(stored("directory.json"), R"({"centers": []})");

    DirectoryRepo reloaded(fake.api, kv, clock);
    reloaded.load();
    // A new repository gets all four banners from the store alone, as load() was given nothing
    // else to read.
    EXPECT_EQ(reloaded.banners().size(), 4u);
}

TEST_F(DirectoryRepoTest, BannersDismissalsAndViews) {
    rt::waitFor(kv.setString(q("directory.json"), q(kDirectory)));
    rt::waitFor(kv.setString(q("directory.banners"), q(kBanners)));
    // Dismissals are kept as id and day. Banner 2 was dismissed the day before the clock's date,
    // so it is shown again today.
    rt::waitFor(kv.setString(q("directory.dismissed"), q(R"({"2": "2025-05-31"})")));
    repo.load();
    auto idsOf = [](const std::vector<BannerAd>& list) {
        std::vector<qint64> out;
        for (const auto& b : list) out.push_back(b.id);
        return out;
    };
    EXPECT_EQ(idsOf(repo.bannersFor(q("centers"))), (std::vector<qint64>{1, 2, 3}));  // 5's centre is unknown
    rt::waitFor(repo.dismiss(repo.banners()[0]));
    EXPECT_EQ(idsOf(repo.bannersFor(q("centers"))), (std::vector<qint64>{2, 3}));
    EXPECT_EQ(stored("directory.dismissed"), R"({"1":"2025-06-01"})");  // earlier days go

    fake.http.setFallback(FakeAnswer::status(204));
    fake.http.on("POST", q("/api/v1/banners/2/view"), FakeAnswer::fail(q("connection_refused")));
    // Banner 1 is in the list twice but is posted once. Banner 2 fails with a refused connection,
    // yet that neither throws nor stops the rest.
    rt::waitFor(repo.viewed({repo.banners()[0], repo.banners()[1], repo.banners()[0]}));
    EXPECT_EQ(postsTo("/api/v1/banners/1/view"), 1);
    EXPECT_EQ(postsTo("/api/v1/banners/2/view"), 1);
    rt::waitFor(repo.viewed({repo.banners()[0], repo.banners()[1]}));
    EXPECT_EQ(postsTo("/api/v1/banners/1/view"), 1);
    // The failed view was marked as done for the day like a successful one, so a service that is
    // down is not asked again each time the banner appears.
    EXPECT_EQ(postsTo("/api/v1/banners/2/view"), 1);  // not retried the same day
    rt::waitFor(repo.viewed({repo.banners()[0], repo.banners()[2]}));
    EXPECT_EQ(postsTo("/api/v1/banners/3/view"), 1);
    // Views are sent without a sign-in header, in contrast to the requests for one's own ratings.
    for (const auto& r : fake.http.requests()) EXPECT_FALSE(headerOf(r, "Authorization")) << r.url.toString().toStdString();

    clock.advance(std::chrono::hours(24));  // the next day counts again
    rt::waitFor(repo.viewed({repo.banners()[0]}));
    EXPECT_EQ(postsTo("/api/v1/banners/1/view"), 2);
    // The new day replaces the record: yesterday's entries for 2 and 3 are gone, which keeps it
    // from growing.
    EXPECT_EQ(stored("directory.viewed"), R"({"1":"2025-06-02"})");

    fake.http.on("POST", q("/api/v1/banners/1/tap"), FakeAnswer::status(500));
    // Unlike views, taps are not limited to one a day: two taps make two requests. An error from
    // the service is swallowed, so a tap's action is not held up by it.
    EXPECT_NO_THROW(rt::waitFor(repo.tapped(repo.banners()[0])));
    EXPECT_NO_THROW(rt::waitFor(repo.tapped(repo.banners()[0])));
    EXPECT_EQ(postsTo("/api/v1/banners/1/tap"), 2);
}

TEST_F(DirectoryRepoTest, RatingsAndCity) {
    rt::waitFor(kv.setString(q("directory.json"), q(R"({"centers": [{"id": 4, "names": {"en": "Four"}, "rating": {"average": 3.0, "count": 2}}]})")));
    repo.load();
    fake.http.on("GET", q("/api/v1/me/center-ratings"),
                 FakeAnswer::json(200, j(R"({"ratings": [{"centerId": 4, "stars": 2}, {"centerId": 5, "stars": "3"}, {"centerId": 4, "stars": 5}]})")), 1);
    rt::waitFor(repo.refreshMyRatings());
    // The entry with the stars as text is skipped, and of the two entries for centre 4 the later
    // one wins, so 5 stays and 2 does not.
    EXPECT_EQ(repo.myRatings(), (std::map<qint64, qint64>{{4, 5}}));
    EXPECT_TRUE(headerOf(fake.http.requests().back(), "Authorization"));

    fake.http.on("PUT", q("/api/v1/service-centers/4/rating"), FakeAnswer::json(200, j(R"({"rating": {"average": 4.2, "count": 3}})")), 1);
    rt::waitFor(repo.rate(repo.directory().centers[0], 4, q("  good  ")));
    // The comment is trimmed before it is sent.
    EXPECT_EQ(dump(bodyOf(fake.http.requests().back())), R"({"stars":4,"comment":"good"})");
    EXPECT_EQ(repo.directory().centers[0].average, 4.2);
    EXPECT_EQ(repo.directory().centers[0].count, 3);
    EXPECT_EQ(repo.myRatings().at(4), 4);
    DirectoryRepo restarted(fake.api, kv, clock);
    restarted.load();
    // Rating updates the figures in memory only; the stored directory still holds the body last
    // received. One's own stars, however, are written down and survive the restart.
    EXPECT_EQ(restarted.directory().centers[0].average, 3.0);  // the stored figures until the next refresh
    EXPECT_EQ(restarted.myRatings().at(4), 4);

    fake.http.on("GET", q("/api/v1/me/center-ratings"), FakeAnswer::status(500));
    // A failing service leaves the known ratings as they are and is not reported to the caller.
    EXPECT_NO_THROW(rt::waitFor(repo.refreshMyRatings()));
    EXPECT_EQ(repo.myRatings().at(4), 4);
    // A client of its own, since answers registered on the shared fake would otherwise still serve
    // the request. The store is shared, so the rating of 4 is loaded.
    mtest::FakeHttpClient failing;
    mer::ApiClient api(configFor(failing));
    DirectoryRepo offline(api, kv, clock);
    offline.load();
    failing.setFallback(FakeAnswer::fail(q("connection_refused")));
    // A rating that cannot be sent is reported to the caller, unlike a failed refresh, and the
    // earlier 4 stars remain instead of the unsent 1.
    EXPECT_THROW(rt::waitFor(offline.rate(offline.directory().centers[0], 1, q(""))), mer::NetworkException);
    EXPECT_EQ(offline.myRatings().at(4), 4);

    // A centre rated from a copy taken before a refresh: the refreshed centre
    // stays, with the new figures on it.
    const mer::ServiceCenter before = repo.directory().centers[0];
    fake.http.on("GET", q("/api/v1/service-centers"),
                 FakeAnswer::status(200, R"({"centers": [{"id": 4, "names": {"en": "Four Renamed"}, "phone": "07701234567"}]})"), 1);
    fake.http.on("GET", q("/api/v1/banners"), FakeAnswer::status(200, kBanners), 1);
    ASSERT_TRUE(rt::waitFor(repo.refresh()));
    fake.http.on("PUT", q("/api/v1/service-centers/4/rating"), FakeAnswer::json(200, j(R"({"rating": {"average": 4.5, "count": 4}})")), 1);
    rt::waitFor(repo.rate(before, 5, q("")));
    // The copy passed in still has the name "Four" and no phone. Only its id may be used to find
    // the current centre; putting the rated copy back would undo the refresh.
    EXPECT_EQ(repo.directory().centers[0].names.of(u"en"), q("Four Renamed"));
    EXPECT_EQ(repo.directory().centers[0].phone, q("07701234567"));
    EXPECT_EQ(repo.directory().centers[0].average, 4.5);
    EXPECT_EQ(repo.directory().centers[0].count, 4);

    // The service counted a rating this device could not write down: the
    // rating was still sent, and the figures show it.
    kv.onWrite = [](const QString&, const QString& key) {
        if (key == q("directory.myRatings")) throw std::runtime_error("disk full");
    };
    fake.http.on("PUT", q("/api/v1/service-centers/4/rating"), FakeAnswer::json(200, j(R"({"rating": {"average": 4.0, "count": 5}})")), 1);
    // The service has already counted the rating, so throwing here would invite the user to send
    // it again.
    EXPECT_NO_THROW(rt::waitFor(repo.rate(repo.directory().centers[0], 1, q(""))));
    EXPECT_EQ(repo.directory().centers[0].count, 5);
    EXPECT_EQ(repo.myRatings().at(4), 5);  // the stars written down before
    kv.onWrite = nullptr;

    EXPECT_FALSE(repo.cityKey());
    rt::waitFor(repo.setCity(q("bgd")));
    EXPECT_EQ(repo.cityKey(), q("bgd"));
    rt::waitFor(repo.setCity(std::nullopt));
    EXPECT_FALSE(repo.cityKey());
}

TEST(DirectoryImages, EveryAddressHasItsOwnFile) {
    // Both addresses end in photo.jpg, so a name taken from the last part alone would let one
    // centre's photo overwrite the other's.
    const QString a = mer::DirectoryImages::blobName(q("https://cdn.example.test/centers/1/photo.jpg"));
    const QString b = mer::DirectoryImages::blobName(q("https://cdn.example.test/centers/2/photo.jpg"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(u"dir-"));
    EXPECT_EQ(mer::FileBlobStore::fileNameOf(a), a);  // nothing in it needs replacing

    FakeApi fake;
    mer::MemoryBlobStore blobs;
    mer::DirectoryImages::Limits limits;
    // Each photo has 80 bytes: one fits both limits, but two make 160 and exceed the 150 allowed
    // in memory. The huge one has 101, a single byte over the download limit.
    limits.maxDownloadBytes = 100;
    limits.memoryBytes = 150;
    mer::DirectoryImages images(fake.api, blobs, limits);
    fake.http.on("GET", q("/centers/1/photo.jpg"), FakeAnswer::status(200, QByteArray(80, '1')));
    fake.http.on("GET", q("/centers/2/photo.jpg"), FakeAnswer::status(200, QByteArray(80, '2')));
    fake.http.on("GET", q("/huge.jpg"), FakeAnswer::status(200, QByteArray(101, 'x')));
    fake.http.on("GET", q("/gone.jpg"), FakeAnswer::status(404));

    const auto one = rt::waitFor(images.load(q("/centers/1/photo.jpg")));
    const auto two = rt::waitFor(images.load(q("/centers/2/photo.jpg")));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->at(0), '1');
    EXPECT_EQ(two->at(0), '2');
    // Dropping a picture from memory does not delete its blob; both files are still there.
    EXPECT_EQ(blobs.blobs().size(), 2u);
    EXPECT_LE(images.memoryBytes(), 150);  // the first went out of memory
    EXPECT_FALSE(images.cached(q("/centers/1/photo.jpg")));
    EXPECT_TRUE(images.cached(q("/centers/2/photo.jpg")));
    const auto requests = fake.http.requests().size();
    EXPECT_EQ(rt::waitFor(images.load(q("/centers/1/photo.jpg"))), one);  // from the file
    // The request count is unchanged, so the picture that had left memory was read back from the
    // blob store.
    EXPECT_EQ(fake.http.requests().size(), requests);

    // Too large and not found both give an empty result without throwing, and neither leaves a
    // blob behind, as the unchanged count of two shows.
    EXPECT_FALSE(rt::waitFor(images.load(q("/huge.jpg"))));
    EXPECT_FALSE(rt::waitFor(images.load(q("/gone.jpg"))));
    EXPECT_EQ(blobs.blobs().size(), 2u);
    for (const auto& r : fake.http.requests()) {
        // Pictures are asked for without a sign-in header, so the user's credentials do not go out
        // with a picture's address.
        EXPECT_FALSE(headerOf(r, "Authorization"));
        EXPECT_EQ(headerOf(r, "Accept"), q("*/*"));
    }
}
