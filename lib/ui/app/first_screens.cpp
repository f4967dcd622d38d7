/*
 * Gets the workshop's shell from the route table, as a routed page.
 */
#include "lib/ui/app/first_screens.h"

#include "lib/ui/app/route_table.h"

namespace mer {

tk::WidgetPtr workshopShellPage() {
    return routePage(PlaceShellPage{});
}

}  // namespace mer
