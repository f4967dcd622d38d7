#pragma once
// The figures the shift screens show from a WorkReport: what was earned,
// spent and is left in the driver's pocket, the averages and rates, the real
// profit after the car's running cost and the best hour. Worked out on demand
// and never stored.
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/shifts/shift.h"

#include <optional>
#include <vector>

namespace mer {

// gross - commission.
double reportEarned(const WorkReport& r);
// The sum of every cost kind.
double reportSpentAll(const WorkReport& r);
// earned - unpaid - spent - rent: the money the driver actually holds.
double reportPocket(const WorkReport& r);
// gross / fares; none without fares.
std::optional<double> reportAverage(const WorkReport& r);
// pocket / km; none below 1 km or while a shift or work day has no distance.
std::optional<double> reportPerKm(const WorkReport& r);
// pocket per hour over whole worked minutes; none below 30 minutes.
std::optional<double> reportPerHour(const WorkReport& r);
// Profit after the car's running cost; none without a fuel cost per km or a
// distance for every shift and work day.
std::optional<double> reportReal(const WorkReport& r);
// The hour with the largest net income (the earlier one on a tie); none
// below 3 hours or 10 fares.
std::optional<int> reportBestHour(const WorkReport& r);

// The figures of the car book's work days, as the reports add them up.
std::vector<WorkDayFigures> workDayFigures(const std::vector<WorkDay>& days);

}  // namespace mer
