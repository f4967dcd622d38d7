#pragma once
// The judgement of a battery test from its three voltages: the charge at
// rest, the strength under the starter's load and the alternator's charging.
#include "lib/core/obd/basic/obd_live.h"

#include <QString>
#include <optional>

namespace mer {

struct BatteryVerdict {
    QString resting;                  // "good", "fair" or "weak"
    std::optional<QString> cranking;  // "good" or "weak"; none when no dip was caught
    QString charging;                 // "low", "good" or "high"

    // A weak rest, a weak start or charging that is not "good".
    bool needsAttention() const;
    bool operator==(const BatteryVerdict&) const = default;
};

// Resting: good from 12.4 V, fair from 12.2 V, else weak. Cranking: none
// without a lowest value, good from 9.6 V, else weak. Charging: low below
// 13.5 V, high above 14.8 V, else good. Voltages that differ from a limit
// by less than a nanovolt count as on it (means of readings carry rounding).
BatteryVerdict batteryVerdict(std::optional<double> lowest, double charging, double resting);

using obd::kVoltEpsilon;

}  // namespace mer
