/*
 * Turns the typed or own dashboard figure into km and measures module readings against it. The
 * shade is judged on the same figure merShownKm gives, within the tolerance of merSlack.
 */
#include "lib/core/diagnosis/odometer_check.h"

#include "lib/core/diagnosis/odometer_verdict.h"
#include "runtime/numbers.h"

namespace mer {

std::optional<qint64> merDashboardKm(std::optional<qint64> typed, bool miles, std::optional<qint64> ownKm) {
    if (!typed) return ownKm;
    if (!miles) return typed;
    // 100 typed miles are 160.9344 km and come back as 161.
    return rt::roundToInt(double(*typed) * kKmPerMile);
}

QString merMakeLabel(const QString& key) {
    if (key.size() <= 3) return key.toUpper();
    return key.left(1).toUpper() + key.mid(1);
}

qint64 merShownKm(const obd::MerReading& reading, std::optional<qint64> dashKm) {
    return dashKm ? reading.near(*dashKm) : reading.km;
}

MerShade merReadingShade(const obd::MerReading& reading, std::optional<qint64> dashKm) {
    if (!dashKm || !reading.sure) return MerShade::none;
    const qint64 shown = merShownKm(reading, dashKm);
    // With a dashboard of 100000 km the slack is 1500: 101501 is bad, 90000 to 101500 good and
    // 89999 caution.
    if (shown > *dashKm + merSlack(*dashKm)) return MerShade::bad;
    if (reading.event) return MerShade::none;
    return double(shown) >= 0.9 * double(*dashKm) ? MerShade::good : MerShade::caution;
}

std::optional<qint64> merAverageSpeed(std::optional<qint64> dashKm, qint64 hours) {
    if (!dashKm || hours == 0) return std::nullopt;
    return rt::roundToInt(double(*dashKm) / double(hours));
}

}  // namespace mer
