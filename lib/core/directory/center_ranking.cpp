/*
 * Ranks the centres of a directory by building one RankEntry for each eligible centre and sorting
 * the entries with rankCompare. Two routes build the entries and must apply the same rules:
 * rankCenterIndexes reads the directory's texts directly, while CenterRanker::rank reads rows its
 * constructor prepared and reuses the distances of the last origin. The second falls back on the
 * first when the directory's ids differ from its rows. Both end in inRankOrder and return places
 * in the list, which rankedCopy turns into full centres where a caller wants them.
 */
#include "lib/core/directory/center_ranking.h"

#include "lib/core/catalog/catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace center_ranking_impl {

// A ranked place with what the order reads of its centre, so that comparing
// two touches no centre.
struct RankEntry {
    RankedIndex place;
    bool make = false;  // the centre serves the owner's make
    bool verified = false;
    // A centre without a rating carries 0, so it comes after one with a positive average when the
    // earlier rules tie.
    double average = 0;
};

// Negative when a comes first, positive when b does, 0 when no rule tells them apart.
int rankCompare(const RankEntry& ea, const RankEntry& eb) {
    const RankedIndex& a = ea.place;
    const RankedIndex& b = eb.place;
    if (a.tier != b.tier) return a.tier < b.tier ? -1 : 1;
    // Within the band the later rules decide: 1.00 km and 1.04 km tie, while 1.00 km and 1.08 km
    // are settled here. As 1.04 also ties with 1.08, ties do not chain, which rules out std::sort.
    if (a.km && b.km && std::abs(*a.km - *b.km) > kRankTieKm) return *a.km < *b.km ? -1 : 1;
    // In the same tier a known distance beats an unknown one. Without an origin no entry has a
    // distance, and the rules below decide.
    if (a.km.has_value() != b.km.has_value()) return a.km ? -1 : 1;
    if (ea.make != eb.make) return ea.make ? -1 : 1;
    if (ea.verified != eb.verified) return ea.verified ? -1 : 1;
    if (ea.average != eb.average) return ea.average > eb.average ? -1 : 1;
    // The id makes the order definite: only entries with equal ids reach 0.
    if (a.id != b.id) return a.id < b.id ? -1 : 1;
    return 0;
}

// A bottom-up merge sort that takes from the right run only when its head
// strictly comes first. Every loop is bounded by the list's length, so a
// comparison that is not transitive can only change the order, never the
// run time or the memory touched.
template <typename T, typename Cmp>
void rankMergeSort(std::vector<T>& list, Cmp cmp) {
    const std::size_t n = list.size();
    if (n < 2) return;
    std::vector<T> buffer;
    buffer.reserve(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        buffer.clear();
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Clamping both ends covers a short tail: with n = 5 and width = 2 the last pair has
            // lo = 4 and mid = hi = 5, so its right run is empty and the one element is just
            // copied.
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo;
            std::size_t j = mid;
            while (i < mid && j < hi) {
                // The test is strict so that a tie takes from the left run, which keeps the sort
                // stable.
                if (cmp(list[j], list[i]) < 0)
                    buffer.push_back(list[j++]);
                else
                    buffer.push_back(list[i++]);
            }
            while (i < mid) buffer.push_back(list[i++]);
            while (j < hi) buffer.push_back(list[j++]);
        }
        // The merged runs become the list for the next, doubled width; the old list serves as the
        // buffer and is cleared before it is filled.
        list.swap(buffer);
    }
}

// The number of a text in `numbers`, the next free one when it has none yet.
int numberOf(QHash<QString, int>& numbers, const QString& text) {
    // Numbers run 0, 1, 2 and so on without gaps, which leaves -1 free to mean that a text has no
    // number.
    auto it = numbers.constFind(text);
    if (it == numbers.cend()) it = numbers.insert(text, int(numbers.size()));
    return it.value();
}

// The places of `entries` in rank order.
std::vector<RankedIndex> inRankOrder(std::vector<RankEntry>& entries) {
    // The sort moves the entries' numbers, not the entries (a tenth of their size).
    std::vector<std::uint32_t> order(entries.size());
    // Starting in directory order is what lets the stable sort leave tied entries in that order.
    std::iota(order.begin(), order.end(), std::uint32_t(0));
    rankMergeSort(order, [&](std::uint32_t a, std::uint32_t b) { return rankCompare(entries[a], entries[b]); });
    std::vector<RankedIndex> out;
    out.reserve(entries.size());
    for (std::uint32_t at : order) out.push_back(entries[at].place);
    return out;
}

// Indexes without a check, so `r` must belong to this very directory; rankedAt tests that before
// it calls here.
RankedCenter rankedCopy(const Directory& directory, const RankedIndex& r) {
    RankedCenter out;
    out.center = directory.centers[r.index];
    out.km = r.km;
    out.approximate = r.approximate;
    out.tier = r.tier;
    return out;
}

}  // namespace center_ranking_impl

using namespace center_ranking_impl;

// Keeps no reference to the directory, so rank() has to be given it again. Rows stand in the order
// of the centres, which makes a row's position the centre's index too.
CenterRanker::CenterRanker(const Directory& directory) {
    rows_.reserve(directory.centers.size());
    for (const ServiceCenter& c : directory.centers) {
        Row r;
        r.id = c.id;
        if (!c.city.isEmpty()) r.city = numberOf(cityIds_, c.city);  // an empty city key is in no city
        r.point = c.point;
        // Must be noted before the city's point fills the gap below; afterwards a borrowed point
        // looks like the centre's own, and rank() could not mark it approximate.
        r.ownPoint = c.point.has_value();
        if (!r.point)
            if (const CityRef* city = directory.city(c.city)) r.point = city->point;
        r.verified = c.verified;
        r.average = c.average.value_or(0);
        r.services.reserve(std::size_t(c.services.size()));
        for (const QString& s : c.services) r.services.push_back(numberOf(serviceIds_, s));
        rows_.push_back(std::move(r));
    }
}

// Compares the count and the ids in order, no other field. The count comes first because the loop
// indexes both lists by the same position.
bool CenterRanker::madeFrom(const Directory& directory) const {
    if (directory.centers.size() != rows_.size()) return false;
    for (std::size_t at = 0; at < rows_.size(); ++at)
        if (directory.centers[at].id != rows_[at].id) return false;
    return true;
}

// Not const, because a new origin refills km_ and measuredFrom_.
std::vector<RankedIndex> CenterRanker::rank(const Directory& directory, const std::optional<Origin>& origin, const QStringList& wanted,
                                            const std::optional<QString>& cityKey, const std::optional<QString>& makeId) {
    if (!madeFrom(directory)) return rankCenterIndexes(directory, origin, wanted, cityKey, makeId);
    // Only the coordinates decide whether to measure again; the origin's approximate flag is
    // applied to each entry further down. A call without an origin leaves the kept distances for a
    // later one.
    if (origin && (!measuredFrom_ || measuredFrom_->lat != origin->point.lat || measuredFrom_->lng != origin->point.lng)) {
        km_.assign(rows_.size(), std::nan(""));
        for (std::size_t at = 0; at < rows_.size(); ++at)
            if (rows_[at].point) km_[at] = distanceKm(origin->point, *rows_[at].point);
        measuredFrom_ = origin->point;
    }
    // The wanted services as numbers; one no centre offers matches nothing.
    const auto idOf = [this](const QString& s) { return serviceIds_.value(s, -1); };
    // An unknown service stays in the list as -1 instead of being dropped. Tier 0 depends on
    // want.front(), so dropping an unknown first service would promote the second one to its
    // place.
    std::vector<int> want;
    want.reserve(std::size_t(wanted.size()));
    for (const QString& s : wanted) want.push_back(idOf(s));
    const int diagnostics = idOf(u"diagnostics"_s);
    const auto offers = [](const Row& r, int service) { return service >= 0 && std::find(r.services.begin(), r.services.end(), service) != r.services.end(); };
    int city = -1;
    if (cityKey) {
        // Rows without a city also hold -1, so an empty or unknown key has to return before the
        // loop, or it would match exactly those rows.
        city = cityKey->isEmpty() ? -1 : cityIds_.value(*cityKey, -1);
        if (city < 0) return {};
    }
    std::vector<RankEntry> entries;
    entries.reserve(rows_.size());
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        const Row& c = rows_[at];
        if (cityKey && c.city != city) continue;
        int tier = 0;
        // With A and B wanted, in that order, a centre offering A gets tier 0, one offering B but
        // not A gets 1, one with only diagnostics gets 2, and the rest are left out. When nothing
        // is wanted, all stay in tier 0.
        if (!want.empty()) {
            if (offers(c, want.front()))
                tier = 0;
            else if (std::any_of(want.begin(), want.end(), [&](int s) { return offers(c, s); }))
                tier = 1;
            else if (offers(c, diagnostics))
                tier = 2;
            else
                continue;
        }
        RankEntry e;
        RankedIndex& r = e.place;
        r.index = at;
        r.id = c.id;
        // The test on c.point keeps the NaN of a row without a point out of the comparison.
        if (origin && c.point) r.km = km_[at];
        // A chosen city as origin makes each distance approximate; a device position does so only
        // for centres without a point of their own.
        r.approximate = (origin && origin->approximate) || !c.ownPoint;
        r.tier = tier;
        // Rows hold no makes, so this reads the directory; madeFrom has already matched the
        // positions.
        e.make = makeId && directory.centers[at].makeIds.contains(*makeId);
        e.verified = c.verified;
        e.average = c.average;
        entries.push_back(e);
    }
    return inRankOrder(entries);
}

// Keeps nothing between calls. A change to the filter, the tiers or the fields of an entry belongs
// in CenterRanker::rank as well, or the two would order the same directory differently.
std::vector<RankedIndex> rankCenterIndexes(const Directory& directory, const std::optional<Origin>& origin,
                                           const QStringList& wanted, const std::optional<QString>& cityKey,
                                           const std::optional<QString>& makeId) {
    std::vector<RankEntry> entries;
    entries.reserve(directory.centers.size());
    for (std::size_t at = 0; at < directory.centers.size(); ++at) {
        const ServiceCenter& c = directory.centers[at];
        if (cityKey && (c.city.isEmpty() || c.city != *cityKey)) continue;  // an empty city key is in no city
        int tier = 0;
        if (!wanted.isEmpty()) {
            if (c.services.contains(wanted.front()))
                tier = 0;
            else if (std::any_of(wanted.begin(), wanted.end(), [&](const QString& s) { return c.services.contains(s); }))
                tier = 1;
            else if (c.services.contains(u"diagnostics"_s))
                tier = 2;
            else
                continue;
        }
        // A copy, so that c.point still tells below whether the centre has a point of its own.
        std::optional<GeoPoint> point = c.point;
        if (!point)
            if (const CityRef* city = directory.city(c.city)) point = city->point;
        RankEntry e;
        RankedIndex& r = e.place;
        r.index = at;
        r.id = c.id;
        if (origin && point) r.km = distanceKm(origin->point, *point);
        r.approximate = (origin && origin->approximate) || !c.point;
        r.tier = tier;
        e.make = makeId && c.makeIds.contains(*makeId);
        e.verified = c.verified;
        e.average = c.average.value_or(0);
        entries.push_back(e);
    }
    return inRankOrder(entries);
}

std::optional<RankedCenter> rankedAt(const Directory& directory, const RankedIndex& ranked) {
    // The bounds test has to come first, since the directory may have become shorter after the
    // ranking.
    if (ranked.index >= directory.centers.size() || directory.centers[ranked.index].id != ranked.id) return std::nullopt;
    return rankedCopy(directory, ranked);
}

std::vector<RankedCenter> rankCenters(const Directory& directory, const std::optional<Origin>& origin,
                                      const QStringList& wanted, const std::optional<QString>& cityKey,
                                      const std::optional<QString>& makeId) {
    std::vector<RankedCenter> out;
    // Ranking and copying use the same directory within one call, so the places fit and need no
    // check by rankedAt.
    const std::vector<RankedIndex> ranked = rankCenterIndexes(directory, origin, wanted, cityKey, makeId);
    out.reserve(ranked.size());
    for (const RankedIndex& r : ranked) out.push_back(rankedCopy(directory, r));
    return out;
}

std::vector<RankedCenter> centersOffering(const Directory& directory, const std::optional<Origin>& origin,
                                          const QStringList& services, const std::optional<QString>& makeId) {
    std::vector<RankedCenter> out;
    // An empty service list would otherwise put every centre in tier 0 and return the whole
    // directory.
    if (services.isEmpty() || directory.centers.empty()) return out;
    // Dropping tier 2 removes centres that matched through diagnostics alone; where diagnostics is
    // itself one of the services, they rank as tier 0 or 1 and stay.
    for (const RankedIndex& r : rankCenterIndexes(directory, origin, services, std::nullopt, makeId))
        if (r.tier <= 1) out.push_back(rankedCopy(directory, r));
    return out;
}

// Passing none on to a ranking leaves `make` false in every entry, so the make rule has no effect.
std::optional<QString> makeIdOf(const CatalogBundle& catalog, const Variant* variant) {
    if (!variant) return std::nullopt;
    const CarModel* model = catalog.model(variant->modelId);
    if (!model) return std::nullopt;
    return model->makeId;
}

}  // namespace mer
