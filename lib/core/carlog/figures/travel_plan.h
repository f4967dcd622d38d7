#pragma once
// What a road trip will need: distance, fuel and its cost, tankfuls, the
// reminders and papers that fall due by the trip, and the service centres
// along the way.
#include "lib/core/base/num.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/directory/directory_records.h"
#include "lib/core/directory/geo_point.h"
#include "lib/core/records/passport.h"
#include "runtime/instant.h"

#include <optional>
#include <vector>

namespace mer {

struct TravelPlan {
    qint64 km = 0;
    std::optional<double> liters;
    std::optional<qint64> fuelCost;
    std::optional<qint64> tanks;
    std::vector<Reminder> reminders;
    std::vector<CarDocument> documents;
    std::vector<ServiceCenter> centers;  // nearest to the start first
};

struct TravelInput {
    bool roundTrip = false;
    rt::Instant day;
    std::vector<ServiceCenter> centers;
    std::vector<CarDocument> documents;
    std::optional<GeoPoint> from;
    std::optional<double> pricePerLiter;
    std::optional<qint64> odometerKm;
    qint64 km = 0;  // one way
    std::optional<double> per100;
    std::vector<Reminder> reminders;
    std::optional<Num> tankLiters;
    std::optional<GeoPoint> to;
};

TravelPlan planTravel(const TravelInput& in);
// The great-circle distance times 1.22, rounded.
qint64 roadKm(const GeoPoint& a, const GeoPoint& b);
// Kilometres from `p` to the segment from `a` to `b` on a flat projection.
double offRoute(const GeoPoint& p, const GeoPoint& a, const GeoPoint& b);

}  // namespace mer
