#include "lib/ui/diagnosis/outlook_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> OutlookScreen::createState() const {
    return std::make_unique<PlaceholderState<OutlookScreen>>(QStringLiteral("Faults to expect"));
}

}  // namespace mer
