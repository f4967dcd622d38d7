#include "lib/ui/obd/obd_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> ObdScreen::createState() const {
    return std::make_unique<PlaceholderState<ObdScreen>>(QStringLiteral("OBD"));
}

}  // namespace mer
