#pragma once
// The desk's typed calls of the money and stock screens, made afresh over the
// controller of the screen's scope for each call, and the workshop's rights.
#include "lib/core/desk/office_calls.h"
#include "lib/core/desk/stock_calls.h"
#include "toolkit/framework.h"

namespace mer {

Office officeOf(tk::BuildContext& context);
Stock stockOf(tk::BuildContext& context);
// Whether the signed-in user's workshop grants `right` ("cost", "money" ...);
// false without a workshop. With `listen` the caller is rebuilt when it changes.
bool placeMay(tk::BuildContext& context, const QString& right, bool listen);

}  // namespace mer
