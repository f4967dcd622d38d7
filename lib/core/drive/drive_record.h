#pragma once
// A drive the drive monitor watched, as other parts of the program read it:
// whether it was simulated, the highest coolant temperature seen and the
// alerts raised. The drive monitor keeps these, newest first.
#include <optional>
#include <vector>

namespace mer {

// The kinds of alert the drive monitor raises.
enum class AlertKind {
    coolant,      // the coolant temperature passed its limit
    coolantFast,  // the coolant temperature rose fast
};

struct MonitorAlert {
    AlertKind kind = AlertKind::coolant;

    bool operator==(const MonitorAlert&) const = default;
};

struct DriveRecord {
    bool simulated = false;
    std::optional<int> maxCoolantC;  // highest engine coolant temperature, °C
    std::vector<MonitorAlert> alerts;

    bool operator==(const DriveRecord&) const = default;
};

}  // namespace mer
