#include "lib/ui/obd/odometer_read_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> OdometerReadScreen::createState() const {
    return std::make_unique<PlaceholderState<OdometerReadScreen>>([](const AppLocalizations& l) { return l.merTitle(); });
}

}  // namespace mer
