/*
 * Tries the sources in a fixed order and returns at the first that answers, so a percent hides the
 * tank log's range.
 */
#include "lib/core/carlog/figures/energy_gauge.h"

#include <cmath>

namespace mer {

// 15.0000004 rounds to 15000000 and is low; 15.000001 gives 15000001 and is not.
bool energyLow(double percent) { return std::round(percent * 1e6) <= 15e6; }

EnergyGauge energyGauge(const std::optional<CarEvent>& reading, const std::optional<RangeLeft>& range) {
    EnergyGauge g;
    std::optional<Num> percent;
    if (reading) {
        // Fuel is asked first, so a reading with both percents shows fuel.
        if ((percent = reading->reading(QStringLiteral("fuelPercent")))) g.shows = EnergyGauge::Shows::fuelPercent;
        else if ((percent = reading->reading(QStringLiteral("socPercent")))) g.shows = EnergyGauge::Shows::chargePercent;
    }
    if (percent) {
        g.value = percent->toDouble();
        g.fraction = *g.value / 100;
        g.low = energyLow(*g.value);
        return g;
    }
    if (!range) {
        g.shows = EnergyGauge::Shows::rangeReading;
        if (reading)
            if (const auto km = reading->reading(QStringLiteral("rangeKm"))) g.value = km->toDouble();
        return g;
    }
    g.shows = EnergyGauge::Shows::rangeLeft;
    g.value = double(range->kmLeft);
    // Without a capacity the km are still shown, but the ring stays empty and nothing is divided
    // by zero.
    if (range->capacity > 0) {
        g.fraction = range->litersLeft / range->capacity;
        g.low = energyLow(range->litersLeft * 100 / range->capacity);
    }
    return g;
}

}  // namespace mer
