#pragma once
// An odometer reading on a day: the car log's points and readings typed from
// paper, as the notice planning and the odometer checks read them.
#include "runtime/instant.h"

#include <QtGlobal>

namespace mer {

struct MerPoint {
    rt::Instant day;  // a local calendar day, at midnight
    qint64 km = 0;

    bool operator==(const MerPoint&) const = default;
};

}  // namespace mer
