#pragma once
// On-board monitor tests (mode 06) and vehicle information (mode 09): the
// pure readers behind VadUze::tests and VadUze::info, and the keys that
// screens translate for test and monitor ids.
#include "lib/core/obd/records/full_scan.h"
#include "lib/core/obd/records/module_records.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mer::obd {

// The test results in one sender's mode-06 answer (46, then 9-byte records).
std::vector<MonitorTest> monitorTestsOf(const QString& sender, const ObdBytes& bytes);

// Key of a standard test id 1-12 ("rich_lean_volts" ...); none for others.
std::optional<QString> testName(int tid);
// Key of a monitor id and its numbers (bank and sensor, or a unit number).
std::optional<std::pair<QString, std::vector<int>>> monitorName(int mid);

// `info` updated by one mode-09 answer (49, type, count, data).
EcuInfo ecuInfoWith(const EcuInfo& info, const ObdBytes& bytes);

}  // namespace mer::obd
