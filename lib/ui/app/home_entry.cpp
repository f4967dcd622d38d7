#include "lib/ui/app/first_screens.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

tk::WidgetPtr homeShellPage() { return PlaceholderPage({.title = QStringLiteral("Mervane"), .key = "home-shell"}); }

}  // namespace mer
