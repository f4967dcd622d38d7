/*
 * Hands the screen's state to the shared placeholder page, under the title "Faults to expect".
 */
#include "lib/ui/diagnosis/fault_outlook_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> FaultOutlookScreen::createState() const {
    return std::make_unique<PlaceholderState<FaultOutlookScreen>>(QStringLiteral("Faults to expect"));
}

}  // namespace mer
