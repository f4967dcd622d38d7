/*
 * Wraps a widget in a page route, pushes it and stays suspended until it is closed; openPage hands
 * that task to runWhileMounted.
 */
#include "lib/ui/settings/settings_pages.h"

#include "lib/ui/kit/screen_work.h"
#include "toolkit/navigator.h"

namespace mer {

rt::Task<void> pushPage(tk::ContextRef context, tk::WidgetPtr page) {
    if (!context) co_return;
    co_await tk::Navigator::push(*context, tk::pageRoute(std::move(page)));
}

void openPage(tk::BuildContext& context, tk::WidgetPtr page) {
    runWhileMounted(context.ref(), [&] { return pushPage(context.ref(), std::move(page)); });
}

}  // namespace mer
