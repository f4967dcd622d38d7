#include "lib/ui/obd/catalyst_check_screen.h"

#include "lib/ui/app/route_table.h"

namespace mer {

std::unique_ptr<tk::StateBase> CatalystCheckScreen::createState() const { return standInStateFor(u"CatalystCheckScreen"); }

}  // namespace mer
