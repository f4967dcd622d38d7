#include "lib/ui/obd/engine_run_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> EngineRunScreen::createState() const {
    return std::make_unique<PlaceholderState<EngineRunScreen>>([](const AppLocalizations& l) { return l.buyStepRun(); });
}

}  // namespace mer
