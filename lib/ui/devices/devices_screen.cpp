#include "lib/ui/devices/devices_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> DevicesScreen::createState() const {
    return std::make_unique<PlaceholderState<DevicesScreen>>(QStringLiteral("Linked devices"));
}

}  // namespace mer
