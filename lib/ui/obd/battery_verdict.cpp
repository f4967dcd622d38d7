/*
 * Turns the three voltages of a battery test into words by fixed limits, with a tiny tolerance at
 * each limit.
 */
#include "lib/ui/obd/battery_verdict.h"

namespace mer {

namespace {

// A mean that rounding left a hair under 12.4 still counts as 12.4.
bool atLeast(double value, double limit) { return value >= limit - kVoltEpsilon; }

}  // namespace

bool BatteryVerdict::needsAttention() const {
    return resting == u"weak" || cranking == QStringLiteral("weak") || charging != u"good";
}

BatteryVerdict batteryVerdict(std::optional<double> lowest, double charging, double resting) {
    BatteryVerdict v;
    // The higher limit is tested first: 12.3 fails 12.4, passes 12.2 and is "fair".
    v.resting = atLeast(resting, 12.4) ? QStringLiteral("good") : atLeast(resting, 12.2) ? QStringLiteral("fair") : QStringLiteral("weak");
    if (lowest) v.cranking = atLeast(*lowest, 9.6) ? QStringLiteral("good") : QStringLiteral("weak");
    if (!atLeast(charging, 13.5)) v.charging = QStringLiteral("low");
    else if (charging > 14.8 + kVoltEpsilon) v.charging = QStringLiteral("high");
    else v.charging = QStringLiteral("good");
    return v;
}

}  // namespace mer
