/*
 * Works out the list insets from the current window width.
 */
#include "lib/ui/carhistory/page_padding.h"

#include "toolkit/scopes.h"

#include <algorithm>

namespace mer {

tk::Insets historyPagePadding(tk::BuildContext& context) {
    constexpr double kReadingWidth = 760;
    // At 1000 wide: (1000 - 760) / 2 = 120; at 780, 10 is raised to 16.
    const double side = std::max(16.0, (tk::MediaQuery::of(context).width - kReadingWidth) / 2);
    return tk::EdgeInsets::symmetric(side, 12);
}

}  // namespace mer
