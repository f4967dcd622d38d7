#pragma once
// The padding of the car-history and car-check pages: their lists keep a
// readable width in a wide window, centred, with the scroll bar at the edge.
#include "toolkit/framework.h"

namespace mer {

// 16 pixels at the sides, more when the window is wider than the list's
// 760-pixel reading width; 12 above and below.
tk::Insets historyPagePadding(tk::BuildContext& context);

}  // namespace mer
