#include "lib/ui/diagnosis/any_car_faults_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> AnyCarFaultsScreen::createState() const {
    return std::make_unique<PlaceholderState<AnyCarFaultsScreen>>(QStringLiteral("Faults of any car"));
}

}  // namespace mer
