#include "lib/ui/app/first_screens.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

tk::WidgetPtr workshopShellPage() {
    return PlaceholderPage({.title = QStringLiteral("Mervane"), .key = "workshop-shell"});
}

}  // namespace mer
