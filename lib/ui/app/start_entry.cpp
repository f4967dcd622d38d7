#include "lib/ui/app/first_screens.h"

#include "lib/ui/start/start_screen.h"

namespace mer {

tk::WidgetPtr startScreenPage() { return StartScreen(QStringLiteral("start-page")); }

}  // namespace mer
