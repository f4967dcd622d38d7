#include "lib/core/directory/center_ranking.h"

#include "lib/core/catalog/catalog.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace center_ranking_impl {

// Negative when a comes first, positive when b does, 0 when no rule tells them apart.
int rankCompare(const RankedCenter& a, const RankedCenter& b, const std::optional<QString>& makeId) {
    if (a.tier != b.tier) return a.tier < b.tier ? -1 : 1;
    if (a.km && b.km && std::abs(*a.km - *b.km) > kRankTieKm) return *a.km < *b.km ? -1 : 1;
    if (a.km.has_value() != b.km.has_value()) return a.km ? -1 : 1;
    if (makeId) {
        const bool am = a.center.makeIds.contains(*makeId);
        const bool bm = b.center.makeIds.contains(*makeId);
        if (am != bm) return am ? -1 : 1;
    }
    if (a.center.verified != b.center.verified) return a.center.verified ? -1 : 1;
    const double ar = a.center.average.value_or(0);
    const double br = b.center.average.value_or(0);
    if (ar != br) return ar > br ? -1 : 1;
    if (a.center.id != b.center.id) return a.center.id < b.center.id ? -1 : 1;
    return 0;
}

// A bottom-up merge sort that takes from the right run only when its head
// strictly comes first. Every loop is bounded by the list's length, so a
// comparison that is not transitive can only change the order, never the
// run time or the memory touched.
template <typename Cmp>
void rankMergeSort(std::vector<RankedCenter>& list, Cmp cmp) {
    const std::size_t n = list.size();
    if (n < 2) return;
    std::vector<RankedCenter> buffer;
    buffer.reserve(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        buffer.clear();
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo;
            std::size_t j = mid;
            while (i < mid && j < hi) {
                if (cmp(list[j], list[i]) < 0)
                    buffer.push_back(std::move(list[j++]));
                else
                    buffer.push_back(std::move(list[i++]));
            }
            while (i < mid) buffer.push_back(std::move(list[i++]));
            while (j < hi) buffer.push_back(std::move(list[j++]));
        }
        list.swap(buffer);
    }
}

}  // namespace center_ranking_impl

using namespace center_ranking_impl;

std::vector<RankedCenter> rankCenters(const Directory& directory, const std::optional<Origin>& origin,
                                      const QStringList& wanted, const std::optional<QString>& cityKey,
                                      const std::optional<QString>& makeId) {
    std::vector<RankedCenter> out;
    for (const ServiceCenter& c : directory.centers) {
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
        std::optional<GeoPoint> point = c.point;
        if (!point)
            if (const CityRef* city = directory.city(c.city)) point = city->point;
        RankedCenter r;
        r.center = c;
        if (origin && point) r.km = distanceKm(origin->point, *point);
        r.approximate = (origin && origin->approximate) || !c.point;
        r.tier = tier;
        out.push_back(std::move(r));
    }
    rankMergeSort(out, [&](const RankedCenter& a, const RankedCenter& b) { return rankCompare(a, b, makeId); });
    return out;
}

std::vector<RankedCenter> centersOffering(const Directory& directory, const std::optional<Origin>& origin,
                                          const QStringList& services, const std::optional<QString>& makeId) {
    std::vector<RankedCenter> out;
    if (services.isEmpty() || directory.centers.empty()) return out;
    for (RankedCenter& r : rankCenters(directory, origin, services, std::nullopt, makeId))
        if (r.tier <= 1) out.push_back(std::move(r));
    return out;
}

std::optional<QString> makeIdOf(const CatalogBundle& catalog, const Variant* variant) {
    if (!variant) return std::nullopt;
    const CarModel* model = catalog.model(variant->modelId);
    if (!model) return std::nullopt;
    return model->makeId;
}

}  // namespace mer
