#include "lib/ui/obd/catalyst_check_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> CatalystCheckScreen::createState() const {
    return std::make_unique<PlaceholderState<CatalystCheckScreen>>([](const AppLocalizations& l) { return l.catTitle(); });
}

}  // namespace mer
