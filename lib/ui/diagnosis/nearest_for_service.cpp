/*
 * Shows a single line that leads to the first-ranked centre offering the services of a fault. The
 * choice draws on the directory, the origin and the make of the current car. If a step yields
 * nothing, the widget takes no room.
 */
#include "lib/ui/diagnosis/nearest_for_service.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/diagnosis/outlook_pages.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "toolkit/controls.h"
#include "toolkit/widgets.h"

#include <cmath>

namespace mer {

tk::WidgetPtr NearestForService::build(tk::BuildContext& context) const {
    // This check also makes `services.first()` in the key below valid.
    if (args.services.isEmpty()) return tk::SizedBox::shrink();
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(context);
    const Directory& directory = app.directory().directory();
    if (directory.centers.empty()) return tk::SizedBox::shrink();
    const std::vector<RankedCenter> ranked =
        centersOffering(directory, app.origin(), args.services, makeIdOf(app.catalog().bundle(), app.currentVariant()));
    if (ranked.empty()) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(context);
    const QString lang = L10nX::lang(context);
    const RankedCenter& best = ranked.front();
    const QString name = best.center.names.of(lang);
    // The shown text gets direction marks and perhaps a distance, so the plain name is kept apart
    // for the route.
    QString centre = autoIsolate(name);
    // Rounded to one decimal: 12.34 km becomes round(123.4) / 10 = 12.3. Without a known distance
    // only the name is shown.
    if (best.km) centre += QStringLiteral(" · ") + l.unitKm(fmtNumberIn(lang, std::round(*best.km * 10) / 10));
    tk::IconData chevron = merIcon(0xE5CC);
    // Lets the arrow mirror in right-to-left languages.
    chevron.matchTextDirection = true;
    return tk::ListTile({.leading = tk::Icon(merIcon(0xE55F)),
                         .title = tk::Text(l.dueNearest(centre)),
                         .trailing = tk::Icon(chevron),
                         .onTap = [ref = context.ref(), name] {
                             if (ref) openRoute(*ref, QStringLiteral("CenterDetailScreen"), {.text = name});
                         },
                         .contentPadding = tk::EdgeInsets::all(0),
                         .key = QStringLiteral("due-center-") + args.services.first()});
}

}  // namespace mer
