#pragma once
// The three pages the root can open with. The root chooses among them
// (firstScreenOf); the app shell provides them.
#include "toolkit/tk.h"

namespace mer {

// The start screen a first start opens (the language page, then the welcome).
tk::WidgetPtr startScreenPage();
// The owner's home shell.
tk::WidgetPtr homeShellPage();
// The workshop's shell.
tk::WidgetPtr workshopShellPage();

}  // namespace mer
