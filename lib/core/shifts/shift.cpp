#include "lib/core/shifts/shift.h"

#include "runtime/time.h"

namespace mer {

QString Shift::day() const { return rt::localDay(startAt); }

}  // namespace mer
