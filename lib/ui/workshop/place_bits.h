#pragma once
// What the screens of the workshop app share: the order of job lists, which
// tabs and more-tab tiles a staff member reaches (from the workshop's rights
// as the service gave them: the service still decides every call), the job
// filters and search, the reload after a page opened from a tab and the
// card of one case.
#include "lib/core/records/workshop_links.h"
#include "lib/core/workshop/shop_links.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/loads.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace mer {

// The late jobs first, then the others, each group in the given order.
std::vector<PlaceJob> lateFirst(std::vector<PlaceJob> jobs);

// The shell's tab ids, in order: "place-home", "place-cases" (money, not a
// parts seller), "place-people" (money), "place-jobs" (not a parts seller),
// "place-more".
QStringList placeTabIds(const MyPlace& place);

// One tile of the more tab: the page it opens (none for the tiles the tab
// opens itself: the code lookup, settings and the way back to the owner's
// side).
struct MoreTile {
    QString key;  // "more-search", ...
    QString title;
    std::optional<QString> sub;
    char32_t icon = 0;
    std::optional<AnyPage> page;
};
// The tiles the place's rights and type allow, in their order.
std::vector<MoreTile> moreTiles(const AppLocalizations& l, const MyPlace& place);

// One filter chip of the jobs tab.
struct JobFilter {
    QString key;  // "all", "mine", "ready", "late"
    QString label;
    std::vector<PlaceJob> jobs;
};
// The chips over `jobs` (already in lateFirst order). "Mine" holds the jobs
// the service marks as this user's; it is shown to technicians and to anyone
// with such a job.
std::vector<JobFilter> jobFilters(const AppLocalizations& l, const MyPlace& place, const std::vector<PlaceJob>& jobs);
// Whether every word of the query occurs in the job's number, car, customer,
// phone, complaint, findings or technician (digits read as Latin ones, case
// ignored); a blank query matches every job.
bool jobMatches(const PlaceJob& job, const QString& query);

// Waits for `page` (a page pushed over the tab), then reloads the tab
// unless it is gone.
rt::Task<void> reloadAfter(LoadsCore* tab, rt::LiveToken alive, rt::Task<void> page);

struct CaseTileArgs {
    ShopCase shopCase;
    tk::VoidCallback onTap;
    bool shopSide = true;  // names the customer; else the workshop
    tk::Key key;  // "case-" followed by the id when none
};
class CaseTile : public tk::StatelessWidget {
public:
    explicit CaseTile(CaseTileArgs a);
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CaseTileArgs args;
};

}  // namespace mer
