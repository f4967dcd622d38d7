/*
 * Builds the tank page of the current car and the small range card that leads to it. TankScreen
 * waits for the expenses, records and book parts, then figuresOf fetches the owner log's kept
 * figures and build turns them into cards, leaving out sections that have nothing to show.
 * RangeCard asks for the home figures instead and shares only the range texts with the page. The
 * code here mainly rounds, words and limits the figures, so a wrong number is best traced in the
 * log's figures first.
 */
#include "lib/ui/owner/tank_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/core/carlog/figures/tank_log.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/owner/owner_figures.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/owner/expenses_screen.h"
#include "lib/ui/owner/forms/expense_sheet.h"
#include "lib/ui/owner/forms/profile_sheet.h"
#include "lib/ui/owner/gas_cards.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace owner_tank_screen {

using Rows = std::vector<tk::WidgetPtr>;

// One decimal, "#,##0.##" in Latin digits.
QString one(double value) { return fmtPlain(std::round(value * 10) / 10); }

// Whole units from 10 on, else two decimals, with the currency when known.
QString perKmMoney(double value, const QString& currency) {
    // The number is rounded before it is written, and the isolate keeps number and currency code
    // in left-to-right order inside right-to-left text.
    const double rounded = shortAmount(value);
    return ltrIsolate(currency.isEmpty() ? fmtPlain(rounded) : fmtPlain(rounded) + u' ' + currency);
}

// What the page reads about the car. Without a car the profile keeps its defaults and tank stays
// null, which build takes as nothing to show.
struct Figures {
    std::optional<Vehicle> car;
    CarProfile profile;
    // The owner's kept figures of the car: worked out once per change of its log.
    const OwnerLogOps::TankFigures* tank = nullptr;
};

Figures figuresOf(LogFacade& app) {
    Figures f;
    f.car = app.currentVehicle();
    if (!f.car) return f;
    f.profile = app.carBook().profile(f.car->id);
    // Stores the address of figures that the owner log holds, not a copy, so the result is meant
    // for the current build and should not be kept. The profile is read first because the figures
    // depend on it.
    f.tank = &app.ownerLog().tankFigures(f.car->id, app.ownerLog().odometerKm(f.car->id), f.profile);
    return f;
}

// Returns exactly two texts in a fixed order: the distance left, then the distance since.
// TankScreen picks them by index to put the gauge between them, so adding or reordering entries
// here changes that page too.
Rows rangeTexts(tk::BuildContext& ctx, const RangeLeft& range) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    return {tk::Text(l.tankLeftKm(fmtNumber(ctx, range.kmLeft)), {.style = theme.textTheme.titleLarge.merge({.fontWeight = 600}), .key = "tank-left-km"}),
            tk::Text(l.tankSince(fmtNumber(ctx, range.kmSince)), {.style = theme.textTheme.bodySmall})};
}

// The common frame of the page's cards; children are stretched to the full width and stacked in
// the order given.
tk::WidgetPtr card(Rows children, tk::Key key) {
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(children)}),
                        .key = std::move(key)});
}

}  // namespace owner_tank_screen

tk::WidgetPtr TankScreen::build(tk::BuildContext& ctx) const {
    using namespace owner_tank_screen;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const QString lang = L10nX::lang(ctx);
    // This check has to come before figuresOf, so that the figures are not asked for while parts
    // of the log are missing. Without a car there is nothing to load, and the page ends at the
    // empty body below.
    if (const std::optional<Vehicle> car = app.currentVehicle())
        if (tk::WidgetPtr loading = carLogLoadingPage(app, car->id, {CarLogPart::expenses, CarLogPart::records, CarLogPart::book}, l.tankTitle()))
            return loading;
    const Figures f = figuresOf(app);
    auto page = [&](tk::WidgetPtr body) { return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.tankTitle())}), .body = std::move(body)}); };
    if (!f.car || !f.tank) return page(tk::SizedBox::shrink());

    // These references alias the kept figures and are read only during this build. The tap
    // handlers capture the car's id or the context ref instead.
    const std::vector<Tank>& all = f.tank->tanks;
    const TankComparison& comparison = f.tank->comparison;
    // One switch for the best and worst tags as well as the line that compares a tank with the
    // usual use.
    const bool compare = comparison.shown;
    const std::optional<double>& usual = f.tank->usual;
    const std::optional<qint64>& missed = f.tank->missedKm;
    const std::vector<FuelFlag>& flags = f.tank->flags;
    const std::vector<StationStat>& stations = f.tank->stations;
    const std::optional<CostPerKm>& cost = f.tank->cost;
    const std::optional<RangeLeft>& range = f.tank->range;
    const auto ref = ctx.ref();

    Rows rows;
    if (range) {
        Rows c{CardTitle({.icon = merIcon(glyph::local_gas_station), .title = l.tankLeft()})};
        Rows texts = rangeTexts(ctx, *range);
        c.push_back(texts[0]);
        // The share of the tank that is left: 15 of 60 liters gives 0.25. The capacity test
        // prevents a division by zero, and the clamp keeps the bar in range if the estimate falls
        // below zero or rises above the capacity.
        const double fill = range->capacity > 0 ? std::clamp(range->litersLeft / range->capacity, 0.0, 1.0) : 0.0;
        // The bar is kept out of the accessibility tree; the texts around it give the distance in
        // words.
        c.push_back(tk::ExcludeSemantics(tk::LinearProgressIndicator({.value = fill})));
        c.push_back(texts[1]);
        // When the tank size is not known, the note names the capacity that the range carries, to
        // one decimal.
        c.push_back(tk::Text(range->tankKnown ? l.tankRangeNote() : l.tankRangeNoteUnknown(one(range->capacity)), {.style = theme.textTheme.bodySmall}));
        rows.push_back(card(std::move(c), "tank-range"));
    }
    if (missed) rows.push_back(card({tk::Text(l.tankMissed(fmtNumber(ctx, *missed)))}, "tank-missed"));
    // The sheet opens with the fuel category preset, for the car shown when the page was built.
    Rows buttons{tk::FilledButton({.onPressed = [ref, id = f.car->id] {
                                       runWhileMounted(ref, [&] { return showExpenseSheet(ref, id, QStringLiteral("fuel")); });
                                   },
                                   .icon = tk::Icon(merIcon(glyph::add)),
                                   .child = tk::Text(l.expAddFuel()),
                                   .key = "tank-fill"})};
    // The tank size and what the car cost belong to its owner, not to one it is shared with.
    if (!f.car->shared)
        buttons.push_back(tk::OutlinedButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return showProfileSheet(ref); }); },
                                              .icon = tk::Icon(merIcon(glyph::photo_size_select_small)),
                                              .child = tk::Text(l.tankProfile()),
                                              .key = "tank-profile"}));
    rows.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)}));
    // At most three flags are shown, taken from the front of the list in the order it has.
    for (std::size_t i = 0; i < flags.size() && i < 3; ++i) {
        const FuelFlag& flag = flags[i];
        const QString day = fmtDayIn(lang, flag.fill.spentOn);
        QString text;
        // The two numbers change places between these texts: overfill takes the value and then the
        // reference, jump the reference and then the value. Any other kind gets the odd text,
        // which has no reference.
        if (flag.kind == u"overfill") text = l.flagOverfill(day, one(flag.value), one(flag.reference));
        else if (flag.kind == u"jump") text = l.flagJump(day, one(flag.reference), one(flag.value));
        else text = l.flagOdd(day, one(flag.value));
        rows.push_back(SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                      .spacing = 10,
                                                      .children = {tk::Icon(merIcon(glyph::warning), {.size = 22, .color = tk::Color(0xFFB7791F)}),
                                                                   tk::Expanded(tk::Text(text))}}),
                                    .key = tk::Key(QStringLiteral("tank-flag-%1-%2").arg(flag.kind, flag.fill.id))}));
    }
    const std::optional<QString> powertrain = app.currentPowertrain();
    // One of these is enough: a gas distance in the profile, gas fills in the log, an unknown
    // powertrain, or "ice". A "bev" without gas data gets no gas card. The test for an unknown
    // powertrain must stay ahead of the dereference.
    if (f.profile.gasKm || f.tank->gasFills || !powertrain ||
        *powertrain == u"ice")
        rows.push_back(std::make_shared<GasCard>());
    if (cost) {
        // A part without a figure is written as unknown instead of zero, so a gap in the log does
        // not read as a cost of nothing.
        const auto part = [&](const std::optional<double>& v) { return v ? perKmMoney(*v, cost->currency) : l.costUnknown(); };
        Rows c{CardTitle({.icon = merIcon(glyph::bar_chart), .title = l.costTitle()}),
               tk::Text(perKmMoney(cost->total(), cost->currency), {.style = theme.textTheme.titleLarge.merge({.fontWeight = 600}), .key = "tank-cost-total"}),
               StatCard({.rows = {{l.costFuel(), part(cost->fuel)},
                                  {l.costService(), part(cost->service)},
                                  {l.costOther(), part(cost->other)},
                                  {l.costValue(), part(cost->valueLoss)}}}),
               tk::Text(l.costEach(), {.style = theme.textTheme.bodySmall})};
        // The hint appears only when the loss of value is missing, and only where the profile
        // button above is offered too, so a shared car does not show it.
        if (!cost->valueLoss && !f.car->shared) c.push_back(tk::Text(l.costNoValue(), {.style = theme.textTheme.bodySmall, .key = "cost-no-value"}));
        rows.push_back(card(std::move(c), "tank-cost"));
    }
    if (!stations.empty()) {
        Rows c{CardTitle({.icon = merIcon(glyph::place), .title = l.stationTitle()})};
        // The first eight stations in the list's own order; nothing here sorts them.
        for (std::size_t i = 0; i < stations.size() && i < 8; ++i) {
            const StationStat& s = stations[i];
            Rows end;
            // With a consumption figure the row shows it and names the number of tanks behind it.
            // Without one, the row has just the price, and the text under the name gives the
            // number of fills.
            if (s.per100) end.push_back(tk::Text(l.fuelValue(one(*s.per100))));
            // Keeps two decimals: 1.2345 becomes 123.45, then 123, then 1.23.
            const QString price = fmtPlain(std::round(s.lastPerLiter * 100) / 100);
            end.push_back(tk::Text(l.stationPrice(ltrIsolate(s.currency.isEmpty() ? price : price + u' ' + s.currency)), {.style = theme.textTheme.bodySmall}));
            c.push_back(tk::Row({.spacing = 8,
                                 .children = {tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                       .mainAxisSize = tk::MainAxisSize::min,
                                                                       .children = {tk::Text(s.name),
                                                                                    tk::Text(s.per100 ? l.stationBasis(s.tankCount) : l.stationFew(s.fillCount),
                                                                                             {.style = theme.textTheme.bodySmall})}})),
                                              tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::end, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(end)})},
                                 .key = tk::Key(QStringLiteral("station-") + s.name)}));
        }
        c.push_back(tk::Text(l.stationNote(), {.style = theme.textTheme.bodySmall}));
        rows.push_back(card(std::move(c), "tank-stations"));
    }
    rows.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 4, .top = 12, .right = 4, .bottom = 0},
                                .child = tk::Text(l.tankEach(), {.style = theme.textTheme.titleMedium})}));
    if (all.empty()) rows.push_back(tk::Text(l.tankNone(), {.key = "tank-none"}));
    // Index of the first tank to show, for at most twenty: 45 tanks give 25, and twenty or fewer
    // give 0. The comparison is needed because the sizes are unsigned and the subtraction would
    // wrap on a shorter list.
    const std::size_t from = all.size() > 20 ? all.size() - 20 : 0;
    // Walks back from the end of the list. The test uses i before lowering it, so with 45 tanks
    // the body sees 44 down to 25, and an empty list stops at once.
    for (std::size_t i = all.size(); i-- > from;) {
        const Tank& t = all[i];
        Rows first{tk::Expanded(tk::Text(l.unitKm(fmtNumberIn(lang, t.km)), {.style = theme.textTheme.titleMedium}))};
        // best and worst are positions in the full list, so they are compared with i and not with
        // the row's place on the page. A tagged tank outside the last twenty is simply not seen.
        if (compare && comparison.best == i) first.push_back(TagChip({.label = l.tankBest(), .icon = merIcon(glyph::star), .selected = true, .key = "tank-best"}));
        else if (compare && comparison.worst == i) first.push_back(TagChip({.label = l.tankWorst(), .selected = false, .key = "tank-worst"}));
        QStringList second{l.fuelValue(one(t.per100()))};
        // The cost is dereferenced below because costPerKm gave a value; a change to that method
        // must keep this link. Without a value the line holds only the consumption.
        if (const std::optional<double> perKm = t.costPerKm()) {
            // A missing currency becomes an empty string, and both amounts are then written as
            // bare numbers.
            const QString currency = t.currency.value_or(QString());
            second << l.tankPerKm(perKmMoney(*perKm, currency));
            second << ltrIsolate(currency.isEmpty() ? fmtPlain(t.cost->toDouble()) : fmtPlain(t.cost->toDouble()) + u' ' + currency);
        }
        QString third = fmtDayIn(lang, t.from.spentOn) + QStringLiteral(" – ") + fmtDayIn(lang, t.to.spentOn);
        if (t.from.station && !t.from.station->isEmpty()) third += QStringLiteral(" · ") + *t.from.station;
        Rows body{tk::Row({.spacing = 8, .children = std::move(first)}), tk::Text(second.join(QStringLiteral(" · "))),
                  tk::Text(third, {.style = theme.textTheme.bodySmall})};
        // Asked only while the comparison is shown. It can still give nothing, and then the card
        // has no such line; over picks the wording and percent fills it in.
        if (const std::optional<AgainstUsual> against = compare ? againstUsual(t, usual) : std::nullopt)
            body.push_back(tk::Text(against->over ? l.tankOver(against->percent) : l.tankUnder(against->percent), {.style = theme.textTheme.bodySmall}));
        // The key comes from the id of the tank's last fill, so a card stays tied to its tank when
        // newer ones move it down.
        rows.push_back(card(std::move(body), tk::Key(QStringLiteral("tank-") + t.to.id)));
    }
    return page(tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(rows), .key = "tank-list"}));
}

tk::WidgetPtr RangeCard::build(tk::BuildContext& ctx) const {
    using namespace owner_tank_screen;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    // Drops only a car known to be "bev". One with an unknown powertrain goes on and shows the
    // card if its log yields a range.
    if (app.currentPowertrain() == QStringLiteral("bev")) return tk::SizedBox::shrink();
    const std::optional<Vehicle> car = app.currentVehicle();
    if (!car) return tk::SizedBox::shrink();
    // Read on every notification: the kept figures, not the whole log.
    const std::optional<RangeLeft> range = app.ownerLog().homeFigures(car->id, app.ownerLog().odometerKm(car->id), app.carBook().profile(car->id).tankLiters, app.clock().now()).range;
    // No range means no card: the empty box stands in for a gauge with nothing behind it.
    if (!range) return tk::SizedBox::shrink();
    const auto ref = ctx.ref();
    // The texts are the same two as on the tank page, so both places word the range alike.
    return SectionCard({.child = tk::Row({.spacing = 12,
                                          .children = {LeadingTile({.icon = merIcon(glyph::local_gas_station), .size = 44}),
                                                       tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                                .children = rangeTexts(ctx, *range)})),
                                                       tk::Icon(merIcon(glyph::chevron_right), {.size = 20})}}),
                        .onTap = [ref] { runWhileMounted(ref, [&] { return pushRoute(ref, TankPage{}); }); },
                        .key = "home-range"});
}

}  // namespace mer
