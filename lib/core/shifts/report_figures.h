#pragma once
// The figures the shift screens show from a WorkReport: what was earned,
// spent and is left in the driver's pocket (in decimals), the day's target
// against it, the averages and rates, the real profit after the car's
// running cost and the best hour. Worked out on demand and never stored.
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

// A day's target against the pocket: how far its bar is filled (0 to 1),
// whether it is reached and what is still to earn (target - pocket, in
// decimals).
struct PocketTarget {
    double share = 0;
    bool reached = false;
    double left = 0;
};
// None without a target above 0.
std::optional<PocketTarget> pocketTarget(const std::optional<Num>& target, double pocket);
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
