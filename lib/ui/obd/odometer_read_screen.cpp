#include "lib/ui/obd/odometer_read_screen.h"

#include "lib/ui/app/route_table.h"

namespace mer {

std::unique_ptr<tk::StateBase> OdometerReadScreen::createState() const { return standInStateFor(u"OdometerReadScreen"); }

}  // namespace mer
