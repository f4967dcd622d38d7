#pragma once
// The body of a workshop job scan made from a full scan: the engine and every
// control module with their codes in the service's vocabulary, the freeze
// frame and the counters since clearing, the tool, time, VIN, note and a
// client key. Every text a person reads comes from the functions passed in.
#include "lib/core/obd/records/full_scan.h"
#include "runtime/json.h"

#include <QString>
#include <functional>
#include <optional>

namespace mer::obd {

// The service's system for a module-search system key ("unknown" when unlisted).
QString jobScanSystem(const QString& key);

// "fs-" + job + "-" + the time's milliseconds since 1970 in base 36.
QString jobScanClientKey(qint64 job, rt::Instant at);

// The body, or none when it would hold no module entry (no codes part and no
// module result). `label` names a value, `nameOf` names the keys "obd",
// module keys and "km_cleared", "min_cleared", "warmups"; `shown` is a
// value's shown text.
std::optional<rt::Json> toJobScan(const FullScan& scan, qint64 job, const std::function<QString(const PidValue&)>& label,
                                  const std::function<QString(const QString&)>& nameOf,
                                  const std::optional<QString>& note,
                                  const std::function<QString(const PidValue&)>& shown);

}  // namespace mer::obd
