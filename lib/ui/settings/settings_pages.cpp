#include "lib/ui/settings/settings_pages.h"

#include "lib/ui/kit/screen_work.h"
#include "toolkit/navigator.h"

namespace mer {

rt::Task<void> pushPage(tk::ContextRef context, tk::WidgetPtr page) {
    if (!context) co_return;
    auto shown = tk::Navigator::push(*context, tk::pageRoute(std::move(page)));
    co_await std::move(shown);
}

void openPage(tk::BuildContext& context, tk::WidgetPtr page) {
    runWhileMounted(context.ref(), [&] { return pushPage(context.ref(), std::move(page)); });
}

}  // namespace mer
