#pragma once
// Opens a page of the fault outlook family on top of the current one.
#include "toolkit/tk.h"

namespace mer {

// Pushes `page`; nothing when the context is gone.
void openOutlookPage(tk::BuildContext& context, tk::WidgetPtr page);

}  // namespace mer
