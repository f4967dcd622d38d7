#pragma once
// The owner home's energy gauge: which reading it shows (a fuel or charge
// percent of the newest reading, else the range worked out from the tank
// log, else the reading's own range) and the one low-energy rule.
#include "lib/core/carlog/figures/tank_log.h"
#include "lib/core/records/car_events.h"

#include <optional>

namespace mer {

struct EnergyGauge {
    enum class Shows {
        fuelPercent,    // the reading's "fuelPercent"
        chargePercent,  // the reading's "socPercent"
        rangeLeft,      // the km left of the tank log's range
        rangeReading,   // the reading's "rangeKm", or nothing to show
    };
    Shows shows = Shows::rangeReading;
    // The ring's fill, 0 to 1 as far as the figures go; none for an empty ring.
    std::optional<double> fraction;
    // The number under the ring (a percent or km); none shows "—".
    std::optional<double> value;
    // At or below the low-energy mark: drawn amber.
    bool low = false;
};

// A fuel or charge level at or below 15 %. Read to a millionth of a percent,
// so that a level that is 15 % in the decimals it was typed in (9.3 l of a
// 62 l tank) is not lost to binary fractions.
bool energyLow(double percent);

// The gauge for the newest reading and the tank log's range (none for an
// electric car, whose gauge reads its charge).
EnergyGauge energyGauge(const std::optional<CarEvent>& reading, const std::optional<RangeLeft>& range);

}  // namespace mer
