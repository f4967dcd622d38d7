#include "lib/ui/diagnosis/tech_report_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> TechReportScreen::createState() const {
    return std::make_unique<PlaceholderState<TechReportScreen>>(QStringLiteral("Report for the technician"));
}

}  // namespace mer
