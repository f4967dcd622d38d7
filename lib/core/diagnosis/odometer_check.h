#pragma once
// The figures the odometer check works out from what was typed and read:
// the dashboard km, the look of a make key, the shade of a module reading
// and the average speed over the engine hours. Pure calculation.
#include "lib/core/obd/tables/odometer_table.h"

#include <QString>
#include <optional>

namespace mer {

inline constexpr double kKmPerMile = 1.609344;

// The dashboard km: the typed number (as km, or as miles turned into km,
// rounded halves away from zero); without one the car's own km, never
// converted (none when mine is off or the car has none).
std::optional<qint64> merDashboardKm(std::optional<qint64> typed, bool miles, std::optional<qint64> ownKm);

// A make key as shown: wholly in capitals up to 3 letters ("bmw" -> "BMW"),
// else with its first letter in capitals ("toyota" -> "Toyota").
QString merMakeLabel(const QString& key);

// The shade of a module reading against the dashboard: none without a
// dashboard km or for an unsure reading; bad above dashboard + slack (events
// included); none for another event; good at 90 % of the dashboard or more;
// caution below it.
enum class MerShade { none, good, caution, bad };
MerShade merReadingShade(const obd::MerReading& reading, std::optional<qint64> dashKm);
// The reading shown for a module: the nearer of its two values to the
// dashboard, or its first value without a dashboard.
qint64 merShownKm(const obd::MerReading& reading, std::optional<qint64> dashKm);

// The average speed in km/h over the engine hours; none without a dashboard
// km or with zero hours.
std::optional<qint64> merAverageSpeed(std::optional<qint64> dashKm, qint64 hours);

}  // namespace mer
