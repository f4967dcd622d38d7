/*
 * Builds the page of seasonal checks: the local date picks the season, the season picks the items,
 * and each item becomes a card with advice, a line from the service log and buttons. The advice
 * and glyph helpers are keyed by the same item ids, so a new id needs a branch in both. With a car
 * selected, the figures are read only once its records part has loaded, and until then a loading
 * page stands under the same title. Without a car the page still builds, from an empty set of
 * figures.
 */
#include "lib/ui/owner/season_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/owner/owner_figures.h"
#include "lib/core/carlog/season.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/screen_work.h"
#include "runtime/clock.h"

namespace mer {
namespace owner_season_screen {

// Only battery and tires have separate hot and cold wording, and any season other than "summer"
// gets the cold one. An id that matches no branch falls through to the lights text, so an item
// added without a branch here would show that advice.
QString adviceOf(const AppLocalizations& l, const QString& season, const QString& id) {
    const bool summer = season == u"summer";
    if (id == u"ac") return l.seasonAc();
    if (id == u"coolant") return l.seasonCoolant();
    if (id == u"battery") return summer ? l.seasonBatteryHot() : l.seasonBatteryCold();
    if (id == u"tires") return summer ? l.seasonTiresHot() : l.seasonTiresCold();
    if (id == u"brakes") return l.seasonBrakes();
    return l.seasonLights();
}

// The glyph beside an item.
char32_t glyphOf(const QString& id) {
    if (id == u"ac") return glyph::ac_unit;
    if (id == u"coolant") return glyph::thermostat;
    if (id == u"battery") return glyph::battery_full;
    if (id == u"tires") return glyph::tire_repair;
    if (id == u"brakes") return glyph::disc_full;
    // Unmatched ids end here just as they do in adviceOf, which keeps glyph and advice in step.
    return glyph::highlight;
}

}  // namespace owner_season_screen

tk::WidgetPtr SeasonScreen::build(tk::BuildContext& ctx) const {
    using namespace owner_season_screen;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    // Worked out once per build and then used for the title, the figures and the items, so the
    // three cannot disagree.
    const QString season = seasonFor(rt::localDate(app.clock().now()));
    // The newest record of each item's category, found off the window's
    // thread over a long log: the page shows it is loading until they are in.
    static const OwnerLogOps::SeasonFigures none;
    // Starts at the empty static, so the loop below can look items up without a null check when
    // there is no car.
    const OwnerLogOps::SeasonFigures* figures = &none;
    if (const std::optional<Vehicle> car = app.currentVehicle()) {
        tk::WidgetPtr loading = carLogLoading(app, car->id, {CarLogPart::records});
        if (!loading) figures = app.ownerLog().seasonFigures(car->id, season);
        // A null result means there are no figures to show yet. It becomes the loading block and
        // leaves through the return below, so a null pointer does not reach the loop.
        if (!loading && !figures) loading = loadingBlock(QStringLiteral("carlog-loading"));
        if (loading)
            return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(season == u"summer" ? l.seasonSummer() : l.seasonWinter())}),
                                 .body = std::move(loading)});
    }
    // An unknown powertrain does not compare equal to "bev", so such a car counts as not electric
    // and keeps the battery test button.
    const bool electric = app.currentPowertrain() == QStringLiteral("bev");
    const auto ref = ctx.ref();

    std::vector<tk::WidgetPtr> rows{tk::Text(l.seasonIntro(), {.style = theme.textTheme.bodyMedium})};
    for (const SeasonItem& item : seasonItems(season)) {
        const QString id = QString::fromLatin1(item.id);
        std::vector<tk::WidgetPtr> card{tk::Row({.spacing = 12,
                                                 .children = {LeadingTile({.icon = merIcon(glyphOf(id))}),
                                                              tk::Expanded(tk::Text(adviceOf(l, season, id), {.style = theme.textTheme.bodyMedium}))}})};
        const QString category = QString::fromLatin1(item.category);
        // An item without a category has nothing to look up in the log, so its card goes from the
        // advice straight to the buttons.
        if (!category.isEmpty()) {
            const auto found = figures->lastOf.find(category);
            // Points into the kept figures' map instead of copying the record; it is used only
            // while this card is built.
            const ServiceRecord* last = found == figures->lastOf.end() ? nullptr : &found->second;
            card.push_back(tk::Text(last ? l.seasonLast(fmtDay(ctx, last->performedOn), categoryInText(l, category)) : l.seasonNever(categoryInText(l, category)),
                                    {.style = theme.textTheme.bodySmall, .key = tk::Key(QStringLiteral("season-log-") + id)}));
        }
        // The handler runs on a later tap, so it holds its own string of the service and a context
        // ref, not the loop's item.
        std::vector<tk::WidgetPtr> buttons{tk::TextButton({.onPressed = [ref, service = QString::fromLatin1(item.centreService)] {
                                                               runWhileMounted(ref, [&] { return pushRoute(ref, CentersPage{.service = service}); });
                                                           },
                                                           .icon = tk::Icon(merIcon(glyph::place), {.size = 18}),
                                                           .child = tk::Text(l.smartActFindCenter()),
                                                           .key = tk::Key(QStringLiteral("season-centre-") + id)})};
        if (id == u"battery" && !electric)
            buttons.push_back(tk::TextButton({.onPressed = [ref] {
                                                  runWhileMounted(ref, [&] { return pushRoute(ref, ObdPage<ObdMode::battery>{}); });
                                              },
                                              .icon = tk::Icon(merIcon(glyph::settings_suggest), {.size = 18}),
                                              .child = tk::Text(l.hubBattery()),
                                              .key = "season-battery-test"}));
        card.push_back(tk::Wrap({.spacing = 8, .runSpacing = 4, .children = std::move(buttons)}));
        rows.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 8, .children = std::move(card)}),
                                    .key = tk::Key(QStringLiteral("season-") + id)}));
    }
    rows.push_back(tk::Text(l.seasonNote(), {.style = theme.textTheme.bodySmall}));
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(season == u"summer" ? l.seasonSummer() : l.seasonWinter())}),
                         .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(rows), .key = "season-list"})});
}

}  // namespace mer
