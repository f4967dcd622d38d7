#pragma once
// The tank log: full-to-full stretches of petrol-type fills with the litres
// and money that went into them, and what follows from them: the usual
// consumption, the range left, a missed fill, suspicious fills and a
// comparison of fuel stations. Pure functions over a vehicle's expenses.
#include "lib/core/base/num.h"
#include "lib/core/carlog/expenses.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace mer {

struct Tank {
    Expense from;  // the full fill that opened the stretch
    Expense to;    // the full fill that closed it
    qint64 km = 1;
    double liters = 0;               // every fill after `from` up to `to`
    std::optional<Num> cost;         // absent when the fills mix currencies
    std::optional<QString> currency;
    bool single = false;             // `to` is the stretch's only fill

    double per100() const { return liters / double(km) * 100.0; }
    // Between 2.5 and 45 litres per 100 km.
    bool plausible() const;
    // The money of the stretch per km; none when the fills mix currencies.
    std::optional<double> costPerKm() const;
};

// How the tanks compare once three plausible ones make it worth showing: the
// thriftiest and the thirstiest plausible tank (the same tank when all use
// as much), as indexes into the tanks.
struct TankComparison {
    bool shown = false;
    std::optional<std::size_t> best;
    std::optional<std::size_t> worst;
};
TankComparison compareTanks(const std::vector<Tank>& tanks);

// A tank's consumption against the usual one, in whole percent more (over)
// or less (not over; an equal tank is 0 under).
struct AgainstUsual {
    bool over = false;
    qint64 percent = 0;
    bool operator==(const AgainstUsual&) const = default;
};
// None without a usual figure, and for a tank of 45 litres per 100 km or more.
std::optional<AgainstUsual> againstUsual(const Tank& tank, std::optional<double> usual);

struct RangeLeft {
    qint64 kmLeft = 0;
    qint64 kmSince = 0;
    double litersLeft = 0;
    double capacity = 0;
    bool tankKnown = false;
    bool operator==(const RangeLeft&) const = default;
};

struct FuelFlag {
    QString kind;  // "overfill", "odd" or "jump"
    Expense fill;
    double value = 0;
    double reference = 0;
};

struct StationStat {
    QString name;
    qint64 fillCount = 0;
    qint64 tankCount = 0;
    std::optional<double> per100;
    double lastPerLiter = 0;
    QString currency;
};

bool plausiblePer100(double per100);

// The fills that can make tanks (not simulated, fuel, no gas, litres above 0,
// an odometer), by odometer and then by day.
std::vector<Expense> tankFills(const std::vector<Expense>& expenses);
std::vector<Tank> tanks(const std::vector<Expense>& expenses);
// Litres per 100 km over the plausible tanks among the last eight.
std::optional<double> usualPer100(const std::vector<Tank>& tanks);
std::optional<RangeLeft> rangeLeft(const std::vector<Expense>& expenses, std::optional<qint64> odometerKm,
                                   std::optional<Num> tankLiters);
std::optional<qint64> missedFillKm(const std::vector<Expense>& expenses, std::optional<qint64> odometerKm,
                                   std::optional<Num> tankLiters);
// Newest first (by the fill's odometer).
std::vector<FuelFlag> fuelFlags(const std::vector<Expense>& expenses, std::optional<Num> tankLiters);
// Best first.
std::vector<StationStat> stationStats(const std::vector<Expense>& expenses);

}  // namespace mer
