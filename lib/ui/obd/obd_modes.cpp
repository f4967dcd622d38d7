/*
 * Names enumerators by using their value as an index into a table, and closes a link through a
 * task that shares its ownership.
 */
#include "lib/ui/obd/obd_modes.h"

namespace mer {

QString toString(ObdMode mode) {
    // Same order as the enumerators: inspect is 1, giving "ObdMode.inspect".
    static const char* const names[] = {"scan",     "inspect", "live", "catalyst", "run",       "watch",
                                        "odometer", "record",  "full", "tests",    "computers", "battery"};
    return QStringLiteral("ObdMode.") + QLatin1String(names[static_cast<int>(mode)]);
}

QString toString(ProKind kind) {
    static const char* const names[] = {"full", "tests", "computers"};
    return QStringLiteral("ProKind.") + QLatin1String(names[static_cast<int>(kind)]);
}

rt::Task<void> closeObdLink(std::shared_ptr<obd::StreamObdLink> link) {
    co_await link->close();
}

}  // namespace mer
