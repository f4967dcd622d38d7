#include "lib/ui/bills/open_job_page.h"

#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/navigator.h"

namespace mer {

void openJobPage(tk::BuildContext& context, QString token, bool done, std::optional<QString> url) {
    if (done) {
        openRoute(context, QStringLiteral("BillScreen"), {.text = std::move(token)});
        return;
    }
    if (url) runWhileMounted(context.ref(), [&] { return openLink(context, QUrl(*url)); });
}

}  // namespace mer
