#pragma once
// The odometer question of the reminders screens, also asked by the home
// cards: a dialog prefilled with the current car's km; a whole number given
// is saved through the owner features (a failure is told in a snack).
#include "runtime/task.h"
#include "toolkit/tk.h"

namespace mer {

// True when the owner gave a whole number (saved or not), false when the
// question was cancelled or left without one.
rt::Task<bool> askOdometer(tk::ContextRef ref);

}  // namespace mer
