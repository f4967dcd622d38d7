#include "lib/ui/jobscan/scan_visit_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> ScanVisitScreen::createState() const {
    return std::make_unique<PlaceholderState<ScanVisitScreen>>(QStringLiteral("Scan visit"));
}

}  // namespace mer
