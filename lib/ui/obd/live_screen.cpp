#include "lib/ui/obd/live_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> LiveScreen::createState() const {
    return std::make_unique<PlaceholderState<LiveScreen>>(QStringLiteral("Live readings"));
}

}  // namespace mer
