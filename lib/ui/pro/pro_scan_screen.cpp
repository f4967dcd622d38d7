#include "lib/ui/pro/pro_scan_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> ProScanScreen::createState() const {
    return std::make_unique<PlaceholderState<ProScanScreen>>(QStringLiteral("Full check"));
}

}  // namespace mer
