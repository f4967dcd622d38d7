#pragma once
// The sheet for the owner's own photo of a car: take one, choose one from the
// photos, or remove the one the car has.
#include "lib/core/records/garage.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

namespace mer {

// Opens the sheet for `vehicle` and completes when the sheet has closed and
// the upload or removal chosen in it has ended; a failure shows a snack while
// the opener is still shown. The photo stays as it was on failure.
rt::Task<void> showCarPhotoSheet(tk::ContextRef context, Vehicle vehicle);

}  // namespace mer
