#include "lib/ui/app/first_screens.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

tk::WidgetPtr startScreenPage() { return PlaceholderPage({.title = QStringLiteral("Mervane"), .key = "start-page"}); }
tk::WidgetPtr homeShellPage() { return PlaceholderPage({.title = QStringLiteral("Mervane"), .key = "home-shell"}); }
tk::WidgetPtr workshopShellPage() {
    return PlaceholderPage({.title = QStringLiteral("Mervane"), .key = "workshop-shell"});
}

}  // namespace mer
