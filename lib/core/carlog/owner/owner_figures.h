#pragma once
// The figures the owner features work out of a car's log, as the owner's
// screens read them, and the values of a manual traction-battery reading.
#include "lib/core/base/num.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/core/carlog/figures/spend_report.h"
#include "lib/core/carlog/figures/tank_log.h"
#include "lib/core/records/passport.h"

#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

// The optional values of a manual traction-battery reading.
struct BatteryReadingInput {
    std::optional<double> energyAddedKwh;
    std::optional<qint64> odometerKm;
    std::optional<double> rangeKm;
    std::optional<double> socPercent;
    std::optional<QString> sohMethod;
    std::optional<double> sohPercent;
};

// The figures the owner's home shows of a car (OwnerFeatures::homeFigures).
struct OwnerHomeFigures {
    std::optional<ServiceRecord> lastService;
    std::optional<RangeLeft> range;
    std::optional<FuelStats> fuel;
    std::optional<SpendSummary> lastSixMonths;
    std::optional<SpendSummary> thisMonth;
    // The paper that expires first (soonestExpiring), once the car's
    // documents are read.
    std::optional<CarDocument> soonestPaper;
};

// What the expenses page shows above the list of a car's expenses.
struct OwnerExpenseFigures {
    std::optional<FuelStats> fuel;
    bool anyCharging = false;  // some expense is of the charging category
    std::optional<ChargingSummary> charging;
};

// The sums of a car's records per currency (totalsByCurrency).
struct OwnerRecordFigures {
    std::vector<std::pair<QString, Num>> totals;
};

// The newest record of each category the season's items name (lastOfCategory).
struct OwnerSeasonFigures {
    std::map<QString, ServiceRecord> lastOf;
};

// Per currency asked for: the energy and the servicing a km costs (energyPerKm, costPerKm).
struct OwnerWorkFigures {
    struct PerCurrency {
        QString currency;
        std::optional<double> energyPerKm;
        std::optional<double> servicePerKm;
    };
    std::vector<PerCurrency> currencies;
    const PerCurrency* of(const QString& currency) const;
};

// The tank log of a car.
struct OwnerTankFigures {
    std::vector<Tank> tanks;
    TankComparison comparison;
    std::optional<double> usual;
    std::optional<RangeLeft> range;
    std::optional<qint64> missedKm;
    std::vector<FuelFlag> flags;
    std::vector<StationStat> stations;
    std::optional<CostPerKm> cost;
    bool gasFills = false;  // some fill is of lpg or cng
};

}  // namespace mer
