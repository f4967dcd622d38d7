#include "lib/ui/pro/pro_live_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> ProLiveScreen::createState() const {
    return std::make_unique<PlaceholderState<ProLiveScreen>>(QStringLiteral("Live and record"));
}

}  // namespace mer
