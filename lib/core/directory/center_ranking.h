#pragma once
// How every place that proposes a service centre ranks the directory: by how
// well a centre matches the wanted services, then by distance from the
// owner's position or chosen city, then by the owner's make, verification,
// rating and id. Pure computation; CenterRanker keeps what a directory and an
// origin give for the next ranking of the same.
#include "lib/core/directory/directory_records.h"
#include "lib/core/directory/geo_point.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <vector>

namespace mer {

class CatalogBundle;
struct Variant;

// Where distances are measured from: the device position (approximate
// false) or the chosen directory city (approximate true).
struct Origin {
    GeoPoint point;
    bool approximate = false;
};

struct RankedCenter {
    ServiceCenter center;
    std::optional<double> km;  // none without an origin or a point
    // Measured from the chosen city, or to the centre's city rather than the centre.
    bool approximate = false;
    // 0: offers the first wanted service (or nothing was wanted); 1: another
    // wanted service; 2: only "diagnostics".
    int tier = 0;
};

// Distances this close or closer do not decide the order.
inline constexpr double kRankTieKm = 0.05;

// A ranked centre by its place in the directory's list of centres, so a
// ranking copies no centre: build a RankedCenter only for what is shown.
struct RankedIndex {
    std::size_t index = 0;  // in Directory::centers
    qint64 id = 0;          // the centre's id, to tell whether the place still holds it
    std::optional<double> km;
    bool approximate = false;
    int tier = 0;
};

// What the ranking reads of every centre of one directory, worked out once:
// its point (else its city's), its city and services as numbers, so that
// ranking again (another wanted service, city or make) compares no text. The
// distances from the last origin are kept until the origin changes. Give
// rank() the directory it was made from; any other (other centres in other
// places) is ranked from scratch.
class CenterRanker {
public:
    explicit CenterRanker(const Directory& directory);
    // rankCenterIndexes of `directory`.
    std::vector<RankedIndex> rank(const Directory& directory, const std::optional<Origin>& origin, const QStringList& wanted,
                                  const std::optional<QString>& cityKey = std::nullopt,
                                  const std::optional<QString>& makeId = std::nullopt);

private:
    struct Row {
        qint64 id = 0;
        int city = -1;  // none for the empty key
        std::optional<GeoPoint> point;  // its own, else its city's
        bool ownPoint = false;
        bool verified = false;
        double average = 0;
        std::vector<int> services;
    };
    bool madeFrom(const Directory& directory) const;
    std::vector<Row> rows_;
    QHash<QString, int> cityIds_;
    QHash<QString, int> serviceIds_;
    std::optional<GeoPoint> measuredFrom_;
    std::vector<double> km_;  // by row, from measuredFrom_; NaN without a point
};

// rankCenters by place: the same centres in the same order.
std::vector<RankedIndex> rankCenterIndexes(const Directory& directory, const std::optional<Origin>& origin,
                                           const QStringList& wanted, const std::optional<QString>& cityKey = std::nullopt,
                                           const std::optional<QString>& makeId = std::nullopt);

// The centre at a ranked place, copied; none when the directory no longer
// holds that centre there (it was replaced since the ranking).
std::optional<RankedCenter> rankedAt(const Directory& directory, const RankedIndex& ranked);

// The centres of the directory (of `cityKey` only, when given) that offer a
// wanted service or "diagnostics", ranked. The order is a stable merge of
// pairwise comparisons: the distance band is not transitive, so the sort
// never relies on a strict weak order, and equal entries keep directory order.
std::vector<RankedCenter> rankCenters(const Directory& directory, const std::optional<Origin>& origin,
                                      const QStringList& wanted, const std::optional<QString>& cityKey = std::nullopt,
                                      const std::optional<QString>& makeId = std::nullopt);

// The centres (any city) that offer one of the services, tier 0 and 1 only,
// ranked; empty when no service is given or the directory has no centres.
std::vector<RankedCenter> centersOffering(const Directory& directory, const std::optional<Origin>& origin,
                                          const QStringList& services, const std::optional<QString>& makeId);

// The catalogue make id of a car's variant: the make of the variant's model;
// none without a variant or when the model is not in the catalogue.
std::optional<QString> makeIdOf(const CatalogBundle& catalog, const Variant* variant);

}  // namespace mer
