#pragma once
// The car's one odometer: the highest known of its own record, its log (the
// fills and service records written with an odometer) and its newest
// reading, and the service's reminders counted from it. Every figure a
// screen shows or counts from "the odometer now" starts here.
#include "lib/core/carlog/expenses.h"
#include "lib/core/records/passport.h"
#include "runtime/instant.h"

#include <optional>
#include <vector>

namespace mer {

// One known odometer figure and when it was known.
struct OdometerMark {
    qint64 km = 0;
    std::optional<rt::Instant> at;
    bool operator==(const OdometerMark&) const = default;
};

struct CarOdometer {
    qint64 km = 0;
    bool simulated = false;  // only a simulated reading is known
    std::optional<rt::Instant> at;
    bool operator==(const CarOdometer&) const = default;
};

// The highest odometer of the records and expenses that are neither deleted
// nor simulated, known at the start of the first day it was written on.
std::optional<OdometerMark> loggedOdometer(const std::vector<ServiceRecord>& records, const std::vector<Expense>& expenses);

// The highest of the car's record and its log; a reading counts as
// shownOdometer counts it: a real one when it is higher, a simulated one only
// when nothing else is known (and the result is then simulated).
std::optional<CarOdometer> carOdometer(const std::optional<OdometerMark>& record, const std::optional<OdometerMark>& logged,
                                       std::optional<double> readKm, bool readSimulated, std::optional<rt::Instant> readAt);

// The reminders as they stand at the car's odometer when it is above the one
// the service counted from: the known odometer is the car's, the distance
// left of each reminder with a due km is counted again from it, and one
// that is past its due km is overdue. A simulated odometer changes nothing.
RemindersInfo remindersAt(RemindersInfo info, const std::optional<CarOdometer>& odometer);

}  // namespace mer
