/*
 * Opens the owner's home by building the home shell directly.
 */
#include "lib/ui/app/first_screens.h"

#include "lib/ui/shell/home_shell.h"

namespace mer {

tk::WidgetPtr homeShellPage() { return HomeShell(); }

}  // namespace mer
