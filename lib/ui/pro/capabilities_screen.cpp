#include "lib/ui/pro/capabilities_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> CapabilitiesScreen::createState() const {
    return std::make_unique<PlaceholderState<CapabilitiesScreen>>(QStringLiteral("What works with this car"));
}

}  // namespace mer
