#include "lib/ui/jobscan/center_scan_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> CenterScanScreen::createState() const {
    return std::make_unique<PlaceholderState<CenterScanScreen>>(QStringLiteral("Scan a visitor's car"));
}

}  // namespace mer
