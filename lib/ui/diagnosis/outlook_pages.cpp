/*
 * Runs the navigator push as a task started through runWhileMounted, and ends without pushing when
 * the context is already gone by then.
 */
#include "lib/ui/diagnosis/outlook_pages.h"
#include "lib/ui/kit/screen_work.h"

#include "runtime/task.h"
#include "toolkit/navigator.h"

namespace mer {

namespace {
rt::Task<void> pushOutlookPage(tk::ContextRef ref, tk::WidgetPtr page) {
    if (!ref) co_return;
    co_await tk::Navigator::push(*ref, tk::pageRoute(std::move(page)));
}
}  // namespace

void openOutlookPage(tk::BuildContext& context, tk::WidgetPtr page) {
    runWhileMounted(context.ref(), [&] { return pushOutlookPage(context.ref(), std::move(page)); });
}

}  // namespace mer
