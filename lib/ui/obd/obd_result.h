#pragma once
// What the OBD screen shows below its controls after a successful reading:
// the drive verdict, the plan, the result card, the freeze frame, the
// monitors and one card per code.
#include "lib/core/diagnosis/scan_insights.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/records/car_events.h"
#include "lib/ui/obd/obd_modes.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace mer {

// One pending explanation per code text of a scan.
using ExplainMap = std::map<QString, rt::SharedFuture<ExplainResult>>;

struct ObdResultArgs {
    ObdMode mode = ObdMode::scan;
    // The same object until the next reading (cards restart their work on a
    // different one).
    std::shared_ptr<const obd::ObdScan> scan;
    std::shared_ptr<const ExplainMap> explanations;
    std::vector<ScanInsight> insights;
    // Mode inspect: closes the OBD screen with the scan.
    std::function<void()> use;
};

// The entries of the result, top to bottom, for the OBD screen's list.
std::vector<tk::WidgetPtr> obdResult(tk::BuildContext& context, const ObdResultArgs& args);

}  // namespace mer
