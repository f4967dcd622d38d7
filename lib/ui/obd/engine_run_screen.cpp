#include "lib/ui/obd/engine_run_screen.h"

#include "lib/ui/app/route_table.h"

namespace mer {

std::unique_ptr<tk::StateBase> EngineRunScreen::createState() const { return standInStateFor(u"EngineRunScreen"); }

}  // namespace mer
