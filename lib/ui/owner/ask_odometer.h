#pragma once
// The odometer question of the reminders screens, also asked by the home
// cards: a dialog prefilled with the current car's km; a whole number given
// is saved through the owner features (a failure is told in a snack).
#include "runtime/task.h"
#include "toolkit/tk.h"

namespace mer {

// True when the owner gave a whole number and it was saved; false when the
// question was cancelled, left without one, or the save failed.
rt::Task<bool> askOdometer(tk::ContextRef ref);

}  // namespace mer
