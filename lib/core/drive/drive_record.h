#pragma once
// A drive the drive monitor watched, kept under "monitor.drives" (newest
// first, all vehicles), and the alerts the monitor raises.
#include "lib/core/base/num.h"
#include "runtime/instant.h"
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

// The kinds of alert the drive monitor raises, in notice-id order.
enum class AlertKind {
    coolant,      // the coolant temperature passed its limit
    coolantFast,  // the coolant temperature rose fast
    oil,          // oil temperature 125 °C or more
    voltLow,      // charging voltage low with the engine running
    voltHigh,     // voltage high with the engine running
    fuelLow,      // fuel level 1 % to 8 %
    code,         // a fault code not seen before for the vehicle
    speed,        // above the speed limit
};

// "coolant", "coolant_fast", "oil", "volt_low", "volt_high", "fuel_low",
// "code", "speed".
QString alertKindKey(AlertKind kind);
std::optional<AlertKind> alertKindOf(const QString& key);
// "AlertKind.coolantFast".
QString toString(AlertKind kind);

// What the monitor is doing.
enum class MonitorPhase { off, connecting, live, waiting, retrying, held };
// "MonitorPhase.live".
QString toString(MonitorPhase phase);

struct MonitorAlert {
    AlertKind kind = AlertKind::coolant;
    bool urgent = false;
    std::optional<Num> value;    // the reading, in the kind's unit
    std::optional<QString> code;  // for the kind `code` only
    rt::Instant at;

    static std::optional<MonitorAlert> of(JsonView json);
    rt::Json toJson() const;

    bool operator==(const MonitorAlert&) const = default;
};

struct DriveRecord {
    bool simulated = false;
    std::optional<int> maxCoolantC;  // highest engine coolant temperature, °C
    std::vector<MonitorAlert> alerts;  // at most 20, newest first
    QString id;
    QString vehicleId;
    rt::Instant start;
    rt::Instant end;
    double km = 0;                 // one decimal
    std::optional<double> liters;  // one decimal; none when no fuel rate was known
    qint64 minutes = 0;            // engine running, rounded down
    qint64 idleMinutes = 0;        // of that at speed 0
    std::optional<int> maxOil;
    std::optional<int> maxRpm;
    std::optional<int> maxSpeed;
    std::optional<double> minVolt;

    // None unless "a" and "b" are times and "id" and "v" texts.
    static std::optional<DriveRecord> of(JsonView json);
    rt::Json toJson() const;

    bool operator==(const DriveRecord&) const = default;
};

}  // namespace mer
