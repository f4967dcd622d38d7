/*
 * Works out fuel use, remaining range and oddities from fuel expenses. tankFills narrows them to
 * usable fills other than gas, in odometer order, and tanks joins one full fill to the next into a
 * measured stretch. Other figures build on these two: usualPer100 averages the recent stretches,
 * rangeLeft sets that average against the fuel available since the last full fill, and
 * missedFillKm interprets a refusal by rangeLeft. Fuel use is in litres per 100 km.
 */
#include "lib/core/carlog/figures/tank_log.h"

#include "lib/core/base/checked_math.h"
#include "runtime/numbers.h"

#include <algorithm>
#include <cmath>

namespace mer {

namespace {

bool isGasType(const Expense& e) {
    return e.fuelType && (*e.fuelType == u"lpg" || *e.fuelType == u"cng");
}

// Needs the order of tankFills, so that the fill found is the furthest on the odometer. The
// pointer leads into the caller's vector, which has to outlive it. An unset fullTank does not
// count as full.
std::optional<const Expense*> lastFull(const std::vector<Expense>& fills) {
    for (auto it = fills.rbegin(); it != fills.rend(); ++it)
        if (it->fullTank == true) return &*it;
    return std::nullopt;
}

std::optional<QString> nameOf(const Expense& e) {
    const QString name = e.station.value_or(QString()).trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

}  // namespace

bool plausiblePer100(double per100) { return per100 >= 2.5 && per100 <= 45.0; }

bool Tank::plausible() const { return plausiblePer100(per100()); }

// The division relies on km being above zero, which tanks() ensures by demanding a higher closing
// reading.
std::optional<double> Tank::costPerKm() const {
    if (!cost) return std::nullopt;
    return cost->toDouble() / double(km);
}

// The indexes refer to the vector passed in, implausible tanks included in the numbering. Strict
// comparisons keep the earlier tank on a tie, and a single plausible tank is both best and worst.
TankComparison compareTanks(const std::vector<Tank>& tanks) {
    TankComparison out;
    std::size_t plausible = 0;
    for (std::size_t i = 0; i < tanks.size(); ++i) {
        if (!tanks[i].plausible()) continue;
        ++plausible;
        const double c = tanks[i].per100();
        if (!out.best || c < tanks[*out.best].per100()) out.best = i;
        if (!out.worst || c > tanks[*out.worst].per100()) out.worst = i;
    }
    out.shown = plausible >= 3;
    return out;
}

// percent is the size of the gap and over tells its side: against a usual 8, a tank at 10 is over
// by 25 and one at 6 is under by 25.
std::optional<AgainstUsual> againstUsual(const Tank& tank, std::optional<double> usual) {
    const double c = tank.per100();
    if (!usual || !(c < 45)) return std::nullopt;
    // A usual figure near zero makes a percentage too large to be one: none.
    const bool over = c > *usual;
    const std::optional<qint64> percent = realToWhole(over ? c / *usual * 100 - 100 : 100 - c / *usual * 100);
    if (!percent) return std::nullopt;
    return AgainstUsual{.over = over, .percent = *percent};
}

// Every fill returned has litres above zero and an odometer reading; the code below dereferences
// both without asking again.
std::vector<Expense> tankFills(const std::vector<Expense>& expenses) {
    std::vector<Expense> out;
    for (const Expense& e : expenses) {
        if (e.simulated || e.category != u"fuel" || isGasType(e)) continue;
        if (!e.liters || !(e.liters->toDouble() > 0) || !e.odometerKm) continue;
        out.push_back(e);
    }
    std::stable_sort(out.begin(), out.end(), [](const Expense& a, const Expense& b) {
        if (*a.odometerKm != *b.odometerKm) return *a.odometerKm < *b.odometerKm;
        return a.spentOn < b.spentOn;
    });
    return out;
}

// Full at 10000, part fill of 20 litres at 10300, full with 25 litres at 10600: one tank of 600 km
// and 45 litres, so 7.5 per 100 km, and not single. Fills before the first full one are not used.
std::vector<Tank> tanks(const std::vector<Expense>& expenses) {
    std::vector<qint64> gas;
    for (const Expense& e : expenses)
        if (!e.simulated && e.category == u"fuel" && isGasType(e) && e.odometerKm) gas.push_back(*e.odometerKm);
    std::sort(gas.begin(), gas.end());

    std::vector<Tank> out;
    const std::vector<Expense> fills = tankFills(expenses);
    const Expense* start = nullptr;
    std::vector<const Expense*> pending;
    for (const Expense& fill : fills) {
        // Comes before the full-tank check so that the closing fill's litres count. The opening
        // fill stays out, since its fuel replaced what was burnt before it.
        if (start) pending.push_back(&fill);
        if (fill.fullTank != true) continue;
        if (start && *fill.odometerKm > *start->odometerKm) {
            const qint64 lo = *start->odometerKm, hi = *fill.odometerKm;
            // A gas fill anywhere from lo to hi, both included, means part of the distance may
            // have been driven on gas, so the stretch is dropped. The search needs gas to be
            // sorted.
            const auto g = std::lower_bound(gas.begin(), gas.end(), lo);
            const bool spoilt = g != gas.end() && *g <= hi;
            if (!spoilt) {
                Tank t;
                t.from = *start;
                t.to = fill;
                t.km = hi - lo;
                bool oneCurrency = true;
                Num cost;
                for (const Expense* p : pending) {
                    t.liters += p->liters->toDouble();
                    cost += p->amount;
                    if (p->currency != pending.front()->currency) oneCurrency = false;
                }
                // Amounts in different currencies cannot be added, so a mixed tank keeps its
                // litres and km but has no cost.
                if (oneCurrency) {
                    t.cost = cost;
                    t.currency = pending.front()->currency;
                }
                t.single = pending.size() == 1;
                out.push_back(std::move(t));
            }
        }
        // Moves on even when the stretch made no tank, so a spoilt one does not run into the next.
        start = &fill;
        pending.clear();
    }
    return out;
}

// Looks at the last eight tanks and does not reach further back to replace implausible ones. Long
// tanks weigh more: 100 km at 10 and 900 km at 6 give 6.4, not 8.
std::optional<double> usualPer100(const std::vector<Tank>& tanks) {
    const std::size_t from = tanks.size() > 8 ? tanks.size() - 8 : 0;
    qint64 km = 0;
    double liters = 0;
    for (std::size_t i = from; i < tanks.size(); ++i) {
        if (!tanks[i].plausible()) continue;
        km += tanks[i].km;
        liters += tanks[i].liters;
    }
    if (km == 0) return std::nullopt;
    return liters / double(km) * 100.0;
}

std::optional<RangeLeft> rangeLeft(const std::vector<Expense>& expenses, std::optional<qint64> odometerKm,
                                   std::optional<Num> tankLiters) {
    const std::vector<Expense> fills = tankFills(expenses);
    const auto last = lastFull(fills);
    const auto usual = usualPer100(tanks(expenses));
    if (!last || !odometerKm || !usual) return std::nullopt;
    const qint64 lastKm = *(*last)->odometerKm;
    if (*odometerKm < lastKm) return std::nullopt;
    double capacity = 0;
    if (tankLiters) {
        capacity = tankLiters->toDouble();
    } else {
        // Without a known tank size, the largest full fill stands in for it.
        for (const Expense& f : fills)
            if (f.fullTank == true) capacity = std::max(capacity, f.liters->toDouble());
    }
    double added = 0;
    for (const Expense& f : fills)
        if (*f.odometerKm > lastKm && *f.odometerKm <= *odometerKm) added += f.liters->toDouble();
    RangeLeft r;
    r.kmSince = *odometerKm - lastKm;
    const double used = double(r.kmSince) * *usual / 100.0;
    // More than a tenth beyond the fuel that could have been aboard means the fills do not explain
    // the distance. With 50 litres, a usual 8 and nothing added, 690 km needs 55.2 and gives no
    // answer, 650 km needs 52 and gives 0 left, and 400 km leaves 18 litres or 225 km.
    if (used > 1.1 * (added + capacity)) return std::nullopt;
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    r.litersLeft = std::clamp(added + capacity - used, 0.0, std::max(capacity, 0.0));
    r.capacity = capacity;
    r.kmLeft = rt::roundToInt(r.litersLeft / *usual * 100.0).value_or(0);
    r.tankKnown = tankLiters.has_value();
    return r;
}

// Rules out the other reasons rangeLeft has for giving nothing, so what remains is its test of
// fuel used against fuel available. A new early return there needs its match here.
std::optional<qint64> missedFillKm(const std::vector<Expense>& expenses, std::optional<qint64> odometerKm,
                                   std::optional<Num> tankLiters) {
    const std::vector<Expense> fills = tankFills(expenses);
    const auto last = lastFull(fills);
    if (!last || !odometerKm || *odometerKm < *(*last)->odometerKm) return std::nullopt;
    if (!usualPer100(tanks(expenses))) return std::nullopt;
    if (rangeLeft(expenses, odometerKm, tankLiters)) return std::nullopt;
    return *odometerKm - *(*last)->odometerKm;
}

std::vector<FuelFlag> fuelFlags(const std::vector<Expense>& expenses, std::optional<Num> tankLiters) {
    std::vector<FuelFlag> flags;
    if (tankLiters) {
        const double size = tankLiters->toDouble();
        for (const Expense& f : tankFills(expenses))
            if (f.liters->toDouble() > size * 1.05) flags.push_back({QStringLiteral("overfill"), f, f.liters->toDouble(), size});
    }
    const std::vector<Tank> all = tanks(expenses);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const double c = all[i].per100();
        if (!plausiblePer100(c)) {
            flags.push_back({QStringLiteral("odd"), all[i].to, c, 0});
            continue;
        }
        // The tank is left out of its own yardstick, and at least four others are needed.
        std::vector<double> others;
        for (std::size_t j = 0; j < all.size(); ++j)
            if (j != i && all[j].plausible()) others.push_back(all[j].per100());
        if (others.size() <= 3) continue;
        std::sort(others.begin(), others.end());
        // For an even count this is the upper of the middle two: 6, 7, 8, 9 gives 8, so a jump
        // starts at about 10.4.
        const double median = others[others.size() / 2];
        if (c >= median * 1.3) flags.push_back({QStringLiteral("jump"), all[i].to, c, median});
    }
    // Furthest odometer reading first; flags at the same reading keep the order they were added,
    // overfill ahead of the others.
    std::stable_sort(flags.begin(), flags.end(),
                     [](const FuelFlag& a, const FuelFlag& b) { return *a.fill.odometerKm > *b.fill.odometerKm; });
    return flags;
}

std::vector<StationStat> stationStats(const std::vector<Expense>& expenses) {
    struct Group {
        QString name;
        std::vector<const Expense*> fills;
    };
    const std::vector<Expense> fills = tankFills(expenses);
    std::vector<Group> groups;
    for (const Expense& f : fills) {
        const auto name = nameOf(f);
        if (!name) continue;
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.name == *name; });
        if (g == groups.end()) {
            groups.push_back({*name, {}});
            g = groups.end() - 1;
        }
        g->fills.push_back(&f);
    }
    const std::vector<Tank> all = tanks(expenses);
    std::vector<StationStat> out;
    for (const Group& g : groups) {
        StationStat s;
        s.name = g.name;
        s.fillCount = qint64(g.fills.size());
        double liters = 0;
        qint64 km = 0;
        for (const Tank& t : all) {
            // A tank counts for the station where it began, as that fill supplied the fuel then
            // driven on. Single tanks alone are taken, so no part fill from elsewhere mixes in.
            if (!t.single || nameOf(t.from) != g.name || !t.plausible()) continue;
            ++s.tankCount;
            liters += t.liters;
            km += t.km;
        }
        // Below three tanks per100 stays empty, which also keeps km from being zero here.
        if (s.tankCount >= 3) s.per100 = liters / double(km) * 100.0;
        const Expense& lastFill = *g.fills.back();
        s.lastPerLiter = lastFill.amount.toDouble() / lastFill.liters->toDouble();
        s.currency = lastFill.currency;
        out.push_back(std::move(s));
    }
    // Stations with a measured use come first, the lowest leading; the rest follow by number of
    // fills.
    std::stable_sort(out.begin(), out.end(), [](const StationStat& a, const StationStat& b) {
        if (a.per100.has_value() != b.per100.has_value()) return a.per100.has_value();
        if (a.per100) return *a.per100 < *b.per100;
        return a.fillCount > b.fillCount;
    });
    return out;
}

}  // namespace mer
