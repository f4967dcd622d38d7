#pragma once
// The desk's typed calls of the money and stock screens, made afresh over the
// controller of the screen's scope for each call.
#include "lib/core/desk/office_calls.h"
#include "lib/core/desk/stock_calls.h"
#include "toolkit/framework.h"

namespace mer {

Office officeOf(tk::BuildContext& context);
Stock stockOf(tk::BuildContext& context);

}  // namespace mer
