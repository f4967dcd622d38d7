#include "lib/ui/bills/open_job_page.h"

#include "lib/core/carlog/car_history.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/navigator.h"

namespace mer {

void openJobPage(tk::BuildContext& context, QString token, bool done, std::optional<QString> url) {
    if (done) {
        openRoute(context, BillPage{.token = std::move(token)});
        return;
    }
    if (!url) return;
    // The address comes from the service: only a web page of a host opens.
    const std::optional<QUrl> page = webPageLink(*url);
    if (!page) {
        showSnack(context, L10nX::l(context).ahSiteRefused());
        return;
    }
    runWhileMounted(context.ref(), [&] { return openLink(context, *page); });
}

}  // namespace mer
