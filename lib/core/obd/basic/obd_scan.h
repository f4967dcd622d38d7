#pragma once
// Records of the basic scan.
#include "lib/core/obd/tables/mer_modules.h"
#include "lib/core/obd/protocol/obd_answers.h"
#include "lib/core/obd/basic/obd_live.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer::obd {

enum class ObdStep { adapter, vehicle, lamp, stored, pending, permanent, freeze };
QString name(ObdStep step);      // "adapter"
QString toString(ObdStep step);  // "ObdStep.adapter"

// Freeze frame 0 of the stored code.
struct ObdFreezeFrame {
    QString code;
    std::optional<int> rpm;
    std::optional<int> speedKmh;
    std::optional<int> coolantC;
    std::optional<int> loadPercent;
    std::optional<double> shortTrim;
    std::optional<double> longTrim;

    // True when no field has a value.
    bool isEmpty() const;
    bool operator==(const ObdFreezeFrame&) const = default;
};

struct ObdScan {
    QString banner;
    std::optional<QString> protocol;
    std::optional<std::vector<ObdMonitor>> monitors;
    std::optional<MerModules> modules;  // filled by the module odometer screen, never by scan
    std::optional<ObdFreezeFrame> freeze;
    std::optional<double> voltage;
    std::optional<bool> lampOn;
    std::optional<int> lampCodes;
    bool answered = false;
    std::vector<ObdCode> codes;  // stored, then pending, then permanent
    bool simulated = false;
    CarDistances distances;
};

}  // namespace mer::obd
