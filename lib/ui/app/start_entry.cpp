#include "lib/ui/app/first_screens.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

tk::WidgetPtr startScreenPage() { return PlaceholderPage({.title = QStringLiteral("Mervane"), .key = "start-page"}); }

}  // namespace mer
