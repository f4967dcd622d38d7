#include "lib/ui/bills/open_job_page.h"

#include "lib/ui/bills/bill_screen.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/navigator.h"

namespace mer {

namespace {
rt::Task<void> awaitPage(rt::Task<std::optional<tk::NoResult>> page) { co_await std::move(page); }
}  // namespace

void openJobPage(tk::BuildContext& context, QString token, bool done, std::optional<QString> url) {
    if (done) {
        auto page = tk::Navigator::push(context, tk::pageRoute(BillScreen({.token = std::move(token)})));
        runWhileMounted(context.ref(), [&] { return awaitPage(std::move(page)); });
        return;
    }
    if (url) runWhileMounted(context.ref(), [&] { return openLink(context, QUrl(*url)); });
}

}  // namespace mer
