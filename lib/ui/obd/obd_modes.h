#pragma once
// What the OBD screen is opened for, the kinds of a pro scan, and the link
// factory every adapter screen is handed (a new, unopened link per call).
#include "lib/core/obd/link/obd_link.h"
#include "runtime/task.h"

#include <QString>
#include <memory>

namespace mer {

enum class ObdMode { scan, inspect, live, catalyst, run, watch, odometer, record, full, tests, computers, battery };
enum class ProKind { full, tests, computers };

// "ObdMode.scan", "ProKind.full", ...
QString toString(ObdMode mode);
QString toString(ProKind kind);

using LinkFactory = obd::ObdLinkFactory;

// Closes the link of an adapter page's run (the run may outlive its page).
rt::Task<void> closeObdLink(std::shared_ptr<obd::StreamObdLink> link);

}  // namespace mer
