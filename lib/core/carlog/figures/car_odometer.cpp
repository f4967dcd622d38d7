/*
 * Reduces several odometer sources to one figure and recounts the service's reminders from it. The
 * mark that loggedOdometer builds fits carOdometer's `logged`, and carOdometer's result is what
 * remindersAt takes. All of them work on their arguments alone and keep no state.
 */
#include "lib/core/carlog/figures/car_odometer.h"

#include "runtime/numbers.h"
#include "runtime/time.h"

namespace mer {

namespace {

// A higher km replaces the whole mark, even when its day cannot be parsed and the time becomes
// empty. An equal km only moves the time earlier: 50000 on 3 May and again on 1 May gives 1 May.
void offer(std::optional<OdometerMark>& best, std::optional<qint64> km, const QString& day) {
    if (!km) return;
    const std::optional<rt::LocalDate> date = rt::parseDay(QStringView(day).left(10));
    const std::optional<rt::Instant> at = date ? std::optional<rt::Instant>(rt::localStartOfDay(*date)) : std::nullopt;
    if (!best || *km > best->km) {
        best = OdometerMark{*km, at};
    } else if (*km == best->km && at && (!best->at || *at < *best->at)) {
        best->at = at;
    }
}

}  // namespace

std::optional<OdometerMark> loggedOdometer(const std::vector<ServiceRecord>& records, const std::vector<Expense>& expenses) {
    std::optional<OdometerMark> best;
    for (const ServiceRecord& r : records)
        if (!r.deletedAt && !r.simulated) offer(best, r.odometerKm, r.performedOn);
    for (const Expense& e : expenses)
        if (!e.simulated) offer(best, e.odometerKm, e.spentOn);
    return best;
}

std::optional<CarOdometer> carOdometer(const std::optional<OdometerMark>& record, const std::optional<OdometerMark>& logged,
                                       std::optional<double> readKm, bool readSimulated, std::optional<rt::Instant> readAt) {
    std::optional<OdometerMark> kept = record;
    // On a tie the record stays, with its own time.
    if (logged && (!kept || logged->km > kept->km)) kept = logged;
    std::optional<qint64> read;
    if (readKm) read = rt::roundToInt(*readKm);
    if (!kept) {
        if (!read) return std::nullopt;
        return CarOdometer{*read, readSimulated, readAt};
    }
    // A reading equal to the kept figure does not win, so the kept time is reported.
    if (read && !readSimulated && *read > kept->km) return CarOdometer{*read, false, readAt};
    return CarOdometer{kept->km, false, kept->at};
}

RemindersInfo remindersAt(RemindersInfo info, const std::optional<CarOdometer>& odometer) {
    if (!odometer || odometer->simulated) return info;
    if (info.odometerKm && *info.odometerKm >= odometer->km) return info;
    // Known later than the service's own reading, the car's odometer is not
    // the old one the service asked to update.
    if (odometer->at && (!info.odometerUpdatedAt || *odometer->at > *info.odometerUpdatedAt)) info.needsOdometer = false;
    info.odometerKm = odometer->km;
    info.odometerUpdatedAt = odometer->at;
    for (Reminder& r : info.reminders) {
        if (!r.dueKm || r.state == u"no_baseline") continue;
        r.remainingKm = *r.dueKm - odometer->km;
        // Exactly at the due km is not yet overdue: due 60000 at 60000 leaves 0, at 60001 it
        // leaves -1. Other states stay as they are.
        if (*r.remainingKm < 0 && (r.state == u"due_soon" || r.state == u"upcoming")) r.state = QStringLiteral("overdue");
    }
    return info;
}

}  // namespace mer
