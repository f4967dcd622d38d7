/*
 * Works out a trip in one pass over its input. The distance is fixed first, because litres, money,
 * tankfuls and the odometer reach all build on it. A figure whose inputs are absent stays empty,
 * while the lists are filtered copies of what the caller passed in. Nothing is kept between calls.
 */
#include "lib/core/carlog/figures/travel_plan.h"

#include "lib/core/base/checked_math.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mer {

qint64 roadKm(const GeoPoint& a, const GeoPoint& b) { return rt::roundToInt(distanceKm(a, b) * 1.22).value_or(0); }

// Degrees become kilometres on a flat grid, with longitude shrunk by the cosine of the mean
// latitude: at 60 degrees one degree of longitude is about 55.7 km.
double offRoute(const GeoPoint& p, const GeoPoint& a, const GeoPoint& b) {
    const double k = 111.32 * std::cos((a.lat + b.lat) / 2.0 * std::numbers::pi / 180.0);
    const auto xy = [k](const GeoPoint& g) { return std::pair{g.lng * k, g.lat * 110.57}; };
    const auto [px, py] = xy(p);
    const auto [ax, ay] = xy(a);
    const auto [bx, by] = xy(b);
    const double dx = bx - ax, dy = by - ay;
    const double dd = dx * dx + dy * dy;
    // The clamp keeps the nearest point between the ends, so a place beyond `b` is measured to `b`
    // itself. When both ends coincide, `dd` is 0 and the distance to `a` is used.
    const double t = dd == 0 ? 0.0 : std::clamp(((px - ax) * dx + (py - ay) * dy) / dd, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

TravelPlan planTravel(const TravelInput& in) {
    TravelPlan out;
    const rt::LocalDate day = rt::localDate(in.day);
    const auto dueOn = [&](const std::optional<QString>& text) {
        // Text that is too short or does not parse counts as not due; a date equal to the trip day
        // is due.
        if (!text || text->size() < 10) return false;
        const auto d = rt::parseDay(QStringView(*text).left(10));
        return d && !(*d > day);
    };
    out.km = in.roundTrip ? in.km * 2 : in.km;
    if (in.per100) out.liters = double(out.km) * *in.per100 / 100.0;
    // A cost or a count of tanks too large for a whole number is no figure.
    if (out.liters && in.pricePerLiter) out.fuelCost = realToWhole(*out.liters * *in.pricePerLiter);
    // A part tank counts as a whole one: 60 litres with a 50 litre tank gives 2.
    if (out.liters && in.tankLiters && in.tankLiters->toDouble() > 0)
        out.tanks = realToWhole(*out.liters / in.tankLiters->toDouble(), Rounding::up);
    for (const Reminder& r : in.reminders) {
        if (r.state == u"no_baseline") continue;
        // An odometer and a trip too large to add up reach past every due km.
        const std::optional<qint64> reach = in.odometerKm ? checkedAdd(*in.odometerKm, out.km) : std::nullopt;
        const bool byKm = r.dueKm && in.odometerKm && (!reach || *reach >= *r.dueKm);
        if (byKm || dueOn(r.dueOn)) out.reminders.push_back(r);
    }
    for (const CarDocument& d : in.documents)
        if (dueOn(d.expiresOn)) out.documents.push_back(d);
    if (in.from && in.to) {
        std::vector<std::pair<double, const ServiceCenter*>> near;
        for (const ServiceCenter& c : in.centers)
            if (c.point && offRoute(*c.point, *in.from, *in.to) <= 25.0)
                near.emplace_back(distanceKm(*in.from, *c.point), &c);
        // The sort moves pointers into `in.centers`, and places equally far from the start keep
        // their input order.
        std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& n : near) out.centers.push_back(*n.second);
    }
    return out;
}

}  // namespace mer
