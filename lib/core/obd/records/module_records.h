#pragma once
// Two small records of the pro engine: the bus address of one control module
// and one on-board monitor test result (mode 06) with its unit and scaling.
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <optional>

namespace mer::obd {

// The address of one control module on the CAN bus.
struct ModuleAddr {
    QString k;    // system key: "engine", "gearbox", ..., "unknown" when found by the search
    QString tx;   // request header: 3 hex digits (11-bit) or 8 (18DA + target + F1)
    QString rx;   // reply address in the same form
    QString src;  // "std", "obdb", "opendbc" or "found"

    bool wide() const { return tx.size() > 3; }
    bool operator==(const ModuleAddr&) const = default;
};

// One row of the unit-and-scaling table: value = raw * factor + bias.
struct UasScale {
    double factor = 1;
    double bias = 0;
    QString unit;  // empty for none
};

// The row of a unit-and-scaling id, or none when the program does not know it.
std::optional<UasScale> uasScale(int id);

// One on-board monitor test result.
struct MonitorTest {
    QString e;   // sending unit
    int m = 0;   // monitor id
    int t = 0;   // test id
    int u = 0;   // unit-and-scaling id
    int v = 0;   // raw value 0-65535
    int lo = 0;  // raw minimum
    int hi = 0;  // raw maximum

    // lo <= v <= hi, read as signed 16-bit numbers for ids 0x80 and above.
    bool passed() const;
    std::optional<UasScale> scaling() const { return uasScale(u); }
    // A raw value (v, lo or hi) in the unit of `scaling`; none without a row.
    std::optional<double> scaled(int raw) const;

    rt::Json toJson() const;
    static std::optional<MonitorTest> tryParse(JsonView json);
    bool operator==(const MonitorTest&) const = default;
};

}  // namespace mer::obd
