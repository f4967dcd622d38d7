#pragma once
// Money per kilometre of one currency (fuel, service, other spend and the
// car's loss of value), the latest litre price, and the energy price of a
// kilometre for petrol, gas-kit and charged cars.
#include "lib/core/base/num.h"
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/records/passport.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

struct CostPerKm {
    QString currency;
    std::optional<double> fuel;
    std::optional<double> service;
    std::optional<double> other;
    std::optional<double> valueLoss;
    qint64 kmBase = 0;

    double total() const {
        return fuel.value_or(0) + service.value_or(0) + other.value_or(0) + valueLoss.value_or(0);
    }
};

struct PerUnit {
    QString currency;
    double value = 0;  // per litre, or per km
    bool operator==(const PerUnit&) const = default;
};

std::optional<CostPerKm> costPerKm(const std::vector<Expense>& expenses, std::optional<qint64> odometerKm,
                                   const CarProfile& profile, const std::vector<ServiceRecord>& records,
                                   std::optional<QString> currency = std::nullopt);
// The latest petrol-type fill's money per litre.
std::optional<PerUnit> litrePrice(const std::vector<Expense>& expenses, std::optional<QString> currency = std::nullopt);
// The usual consumption at the latest litre price.
std::optional<PerUnit> fuelPerKm(const std::vector<Expense>& expenses, std::optional<QString> currency);

struct GasSavings {
    QString currency;
    double beforePerKm = 0;
    double afterPerKm = 0;
    qint64 km = 0;
    double saved = 0;
    std::optional<qint64> payBackKm;
};

// A reason ("no_kit", "no_after", "no_before") when there is no result.
struct GasResult {
    std::optional<QString> reason;
    std::optional<GasSavings> savings;
};
GasResult gasSavings(const std::vector<Expense>& expenses, const CarProfile& profile);

struct ChargeStat {
    QString source;
    double kwh = 0;
    double perKwh = 0;
    bool operator==(const ChargeStat&) const = default;
};

struct ChargingSummary {
    QString currency;
    std::vector<ChargeStat> sources;
    std::optional<double> kwhPer100;
    std::optional<double> costPer100;
    std::optional<qint64> km;
};
std::optional<ChargingSummary> chargingSummary(const std::vector<Expense>& expenses);

// Gas figures, else charging figures, else petrol figures.
std::optional<PerUnit> energyPerKm(const std::vector<Expense>& expenses, const CarProfile& profile,
                                   std::optional<QString> currency = std::nullopt);

}  // namespace mer
