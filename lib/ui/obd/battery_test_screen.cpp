#include "lib/ui/obd/battery_test_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> BatteryTestScreen::createState() const {
    return std::make_unique<PlaceholderState<BatteryTestScreen>>(QStringLiteral("Battery test"));
}

}  // namespace mer
