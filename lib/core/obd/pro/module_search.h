#pragma once
// Control-module addresses per car make, and the trouble codes in a
// module's positive answer. The search itself is VadUze::modules.
#include "lib/core/obd/records/full_scan.h"
#include "lib/core/obd/records/module_records.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mer::obd {

struct ModuleTableEntry {
    std::vector<QString> makes;  // make keys
    std::vector<ModuleAddr> addrs;
};

// The built-in tables, in lookup order.
const std::vector<ModuleTableEntry>& moduleTables();

// For a make key and the bus width (29-bit when `wide`): whether the make's
// table is usable (listed, with at least 3 addresses of this width) and the
// addresses to ask (the standard two when the make is not listed).
std::pair<bool, std::vector<ModuleAddr>> moduleTable(const std::optional<QString>& key, bool wide);

// The codes of a positive UDS (59 02) or KWP2000 (58) answer.
std::vector<ModuleDtc> moduleDtcsOf(const ObdBytes& bytes);

}  // namespace mer::obd
