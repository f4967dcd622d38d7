#pragma once
// The result of reading the odometers kept by a car's control modules.
#include "lib/core/base/json_view.h"
#include "lib/core/obd/tables/odometer_table.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer::obd {

struct MerModules {
    std::vector<MerReading> readings;  // distinct readings in the order read
    std::vector<QString> spoke;        // module keys that answered (insertion order, no repeats)
    std::vector<QString> silent;       // module keys that answered nothing, minus those in spoke
    std::vector<QString> foreign;      // module keys whose own VIN differs from the chassis VIN
    std::optional<std::int64_t> hours;  // total engine run time
    bool noMap = false;   // no requests for this car on this bus
    bool oldBus = false;  // not a CAN car: no module was asked
    bool limited = false;  // the adapter refused a setup command

    rt::Json toJson() const;
    static std::optional<MerModules> tryParse(JsonView json);
    bool operator==(const MerModules&) const = default;
};

}  // namespace mer::obd
