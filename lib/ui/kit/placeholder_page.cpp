/*
 * Builds a scaffold with args.title both in the app bar and centred in the body, in the theme's
 * titleMedium style.
 */
#include "lib/ui/kit/placeholder_page.h"

namespace mer {

tk::WidgetPtr PlaceholderPage::build(tk::BuildContext& context) const {
    const auto& theme = tk::Theme::of(context);
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(args.title)}),
                         .body = tk::Center(tk::Text(args.title, {.style = theme.textTheme.titleMedium}))});
}

}  // namespace mer
