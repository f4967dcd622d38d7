/*
 * Turns the current car's feed, reminders, car book and home figures into two gauges, a fill-up
 * button, six tiles and a card of recent spending. The figures come from homeFigures, called with
 * the car's id, odometer, tank size and the current time; the home tab asks homeFiguresReady with
 * the same inputs before it builds these widgets. An electric car takes another way through the
 * panel: battery page, charge level and charging form in place of tank page, fuel use and fuel
 * form. Values that are missing are shown as a dash, and taps go through opener() or callbacks
 * that hold copies, since they run after build has returned.
 */
#include "lib/ui/owner/home_panel.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/controller/vehicle_feed.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/figures/energy_gauge.h"
#include "lib/core/carlog/home_cards.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/owner/expenses_screen.h"
#include "lib/ui/owner/forms/expense_sheet.h"
#include "runtime/time.h"
#include "toolkit/animation/curves.h"
#include "toolkit/controls/layout.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace owner_home_panel {

// Amber marks what is near its limit, overdue a service that is past it, and red an expired paper
// or active alerts.
struct StateColours {
    tk::Color amber, overdue, red;
};
// The dark look gets pale shades and the light look deep ones, so the colours stand out from
// either ground.
StateColours coloursOf(const MerLook& look) {
    if (look.dark()) return {tk::Color(0xFFFFC857), tk::Color(0xFFFF9A62), tk::Color(0xFFFF8A80)};
    return {tk::Color(0xFF8A5A00), tk::Color(0xFFB93C00), tk::Color(0xFFB3261E)};
}

// Gives a callback that owns its page and context reference, so it can be called long after the
// build that made it.
std::function<void()> opener(const tk::ContextRef& ref, AnyPage page) {
    return [ref, page = std::move(page)] { runWhileMounted(ref, [&] { return pushRoute(ref, page); }); };
}

// There are six tiles, and 6, 3 and 2 all divide them, so no row is left part empty. A width of
// 560 gives one row, 559 gives two rows and 299 gives three.
int tileColumns(double width) { return width >= 560 ? 6 : width >= 300 ? 3 : 2; }

}  // namespace owner_home_panel

// Isolated just when the text carries a suffix: digits followed by a Latin letter could be
// reordered inside right-to-left text, while a bare number needs no such care.
QString compactNumber(double value) {
    const std::optional<QString> text = compactNumberText(value);
    if (!text) return noValueText();
    return compactNumberHasSuffix(value) ? ltrIsolate(*text) : *text;
}

// Works out each gauge and tile first and puts the widgets together at the end. Without a current
// car or a feed it takes no space.
tk::WidgetPtr HomePanel::build(tk::BuildContext& ctx) const {
    using namespace owner_home_panel;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const MerLook look = MerLook::of(ctx);
    const StateColours colours = coloursOf(look);
    const std::optional<Vehicle> car = app.currentVehicle();
    if (!car || !args.feed) return tk::SizedBox::shrink();
    OwnerLogOps& owner = app.ownerLog();
    const rt::Instant now = app.clock().now();
    // Only "bev" counts as electric here; any other powertrain gets the fuel side of the panel.
    const bool electric = app.currentPowertrain() == QStringLiteral("bev");
    // Must be asked with the same inputs as the tab's homeFiguresReady test, or the figures the
    // tab waited for may not be the ones asked for here.
    const OwnerLogOps::HomeFigures& figures = owner.homeFigures(car->id, owner.odometerKm(car->id), app.carBook().profile(car->id).tankLiters, now);
    const std::optional<CarEvent> reading = args.feed->lastReading();
    const auto ref = ctx.ref();

    // Energy gauge.
    const EnergyGauge gauge = energyGauge(reading, electric ? std::nullopt : figures.range);
    GaugeArgs energy{.size = 112, .onTap = opener(ref, electric ? AnyPage(BatteryPage{}) : AnyPage(TankPage{})), .key = "gauge-energy"};
    energy.fraction = gauge.fraction;
    energy.value = gauge.value ? fmtNumber(ctx, *gauge.value) : QStringLiteral("—");
    if (gauge.low) energy.color = colours.amber;
    // The gauge can show a percentage or a distance, so unit and label have to follow what was
    // chosen, not the powertrain alone. An electric car passes no computed range to energyGauge;
    // for other cars figures.range is handed in as well.
    switch (gauge.shows) {
        case EnergyGauge::Shows::fuelPercent:
        case EnergyGauge::Shows::chargePercent:
            energy.unit = QStringLiteral("%");
            energy.label = gauge.shows == EnergyGauge::Shows::fuelPercent ? l.readingFuel() : l.dashCharge();
            break;
        case EnergyGauge::Shows::rangeReading:
            // Without a value the dash stands alone, with no unit after it.
            if (gauge.value) energy.unit = l.kmShort();
            energy.label = electric ? l.dashCharge() : l.homeGaugeRange();
            break;
        case EnergyGauge::Shows::rangeLeft:
            energy.unit = l.kmShort();
            energy.label = l.homeGaugeRange();
            break;
    }

    // Service gauge.
    const std::optional<RemindersInfo> reminders = owner.reminders(car->id);
    // Empty both when there is no reminder information and when nothing is next; the gauge then
    // shows a dash under its general name.
    const std::optional<Reminder> next = reminders ? reminders->next() : std::nullopt;
    GaugeArgs service{.size = 112, .onTap = opener(ref, RemindersPage{}), .key = "gauge-service"};
    if (!next) {
        service.value = QStringLiteral("—");
        service.label = l.homeGaugeService();
    } else {
        const bool overdue = next->state == u"overdue";
        // Distance goes before days when a reminder has both. The unit below tests remainingKm
        // again and so must keep to the same order.
        const std::optional<qint64> left = next->remainingKm ? next->remainingKm : next->remainingDays;
        // An overdue service fills the ring whole; otherwise the ring shows the share that
        // serviceLeft works out.
        service.fraction = overdue ? std::optional<double>(1.0) : serviceLeft(*next);
        // The sign is dropped: 300 km past due shows as 300, and the colour and the full ring tell
        // it from 300 km still to go.
        service.value = left ? fmtNumber(ctx, std::abs(*left)) : QStringLiteral("—");
        if (left) service.unit = next->remainingKm ? l.kmShort() : l.dayShort();
        service.label = next->title;
        if (overdue) service.color = colours.overdue;
        else if (next->state == u"due_soon") service.color = colours.amber;
    }

    // Captures the id and the powertrain as they were at build time, and opens the expense form on
    // charging or on fuel to match the button's icon.
    const auto orbTap = [ref, id = car->id, electric] {
        runWhileMounted(ref, [&] { return showExpenseSheet(ref, id, electric ? QStringLiteral("charging") : QStringLiteral("fuel")); });
    };
    // The label on the button says what it does to a screen reader. The caption below it is left
    // out there, so the button isn't announced twice.
    tk::WidgetPtr orb = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                    .spacing = 6,
                                    .children = {tk::Semantics({.label = electric ? l.expAdd() : l.expAddFuel(),
                                                                .button = true,
                                                                .child = Orb({.icon = merIcon(electric ? glyph::electric_car : glyph::local_gas_station), .onTap = orbTap, .size = 76, .key = "home-orb"})}),
                                                 tk::ExcludeSemantics(tk::Text(l.homeOrb(), {.style = {.color = look.title()}}))}});

    // Tiles.
    const std::vector<CarEvent> alerts = args.feed->activeAlerts();
    QString codesValue = l.homeTileClear();
    bool codesSim = false;
    if (!alerts.empty()) {
        // Starts from the last alert in the list and looks backwards for one with a code. With
        // P0300 followed by an alert without a code the tile shows P0300; with two alerts and no
        // code at all it shows their count, 2.
        const CarEvent* considered = &alerts.back();
        for (auto it = alerts.rbegin(); it != alerts.rend(); ++it)
            if (it->code) {
                considered = &*it;
                break;
            }
        codesValue = considered->code ? ltrIsolate(*considered->code) : fmtNumber(ctx, qint64(alerts.size()));
        // The badge speaks for the alert picked above, not for the whole list.
        codesSim = considered->simulated;
    }
    QString lastValue = QStringLiteral("—");
    // Takes the first ten characters, the length of a year-month-day text, and leaves the dash
    // when they don't parse. A service dated in the future counts as 0 days ago, not as a negative
    // number.
    if (figures.lastService)
        if (const auto day = rt::parseDay(QStringView(figures.lastService->performedOn).left(10)))
            lastValue = l.homeTileAgo(fmtNumber(ctx, qint64(std::max(0, rt::daysBetween(*day, rt::localDate(now))))));
    QString papersLabel = l.homeTilePapers();
    QString papersValue = QStringLiteral("—");
    std::optional<tk::Color> papersColour;
    // The paper that expires first is found with the figures, off the
    // window's thread for a long log.
    if (figures.soonestPaper) {
        // Below 0 days the paper is expired and red, from 0 to 30 it is amber, and from 31 on it
        // has no colour. A paper without a day count still gives the tile its name, with a dash as
        // value.
        const std::optional<qint64> soonest = figures.soonestPaper->daysLeft(now);
        papersLabel = documentName(l, *figures.soonestPaper);
        if (soonest) {
            papersValue = *soonest < 0 ? l.homeTileExpired() : l.homeTileDaysLeft(fmtNumber(ctx, *soonest));
            if (*soonest < 0) papersColour = colours.red;
            else if (*soonest <= 30) papersColour = colours.amber;
        }
    }
    QString useValue = QStringLiteral("—");
    if (electric) {
        if (const auto soc = reading ? reading->reading(QStringLiteral("socPercent")) : std::nullopt) useValue = fmtNumber(ctx, soc->toDouble()) + u'%';
    } else if (figures.fuel) {
        // One decimal in either case, so 7 is written with its zero, like 7.4.
        useValue = fmtNumber(ctx, figures.fuel->per100, {.maxDecimals = 1, .minDecimals = 1});
    }
    const QString monthValue = figures.thisMonth ? compactNumber(figures.thisMonth->total().toDouble()) : QStringLiteral("—");
    QString tyresValue = QStringLiteral("—");
    // Recorded tyres show at least that they are fitted; the distance replaces this when kmOnTyres
    // can work one out from the odometer and the fitting.
    if (const std::optional<TyreSet> tyres = app.carBook().tyres(car->id)) {
        tyresValue = l.homeTileFitted();
        if (const std::optional<qint64> km = kmOnTyres(owner.odometerKm(car->id), tyres->fittedKm)) tyresValue = l.unitKm(compactNumber(double(*km)));
    }
    // The order here is the order in the grid. For a simulated alert the badge takes the place of
    // the codes tile's icon.
    std::vector<tk::WidgetPtr> tiles{
        InfoTile({.icon = codesSim ? std::nullopt : std::optional<tk::IconData>(merIcon(glyph::error)),
                  .label = l.homeTileCodes(),
                  .value = codesValue,
                  .color = alerts.empty() ? std::nullopt : std::optional<tk::Color>(colours.red),
                  .leading = codesSim ? tk::WidgetPtr(SimBadge()) : nullptr,
                  .onTap = opener(ref, DiagnosisHubPage{}),
                  .key = "tile-codes"}),
        InfoTile({.icon = merIcon(glyph::build), .label = l.homeMaintenanceTitle(), .value = lastValue, .onTap = opener(ref, ServiceRecordsPage{}), .key = "tile-last"}),
        InfoTile({.icon = merIcon(glyph::description), .label = papersLabel, .value = papersValue, .color = papersColour, .onTap = opener(ref, DocumentsPage{}), .key = "tile-papers"}),
        InfoTile({.icon = merIcon(electric ? glyph::electric_car : glyph::local_gas_station),
                  .label = electric ? l.liveVoltage() : l.homeTileUse(),
                  .value = useValue,
                  .onTap = opener(ref, electric ? AnyPage(BatteryPage{}) : AnyPage(TankPage{})),
                  .key = "tile-use"}),
        InfoTile({.icon = merIcon(glyph::payments), .label = l.homeTileMonth(), .value = monthValue, .onTap = opener(ref, ExpensesPage{}), .key = "tile-month"}),
        InfoTile({.icon = merIcon(glyph::tire_repair), .label = l.tyresTitle(), .value = tyresValue, .onTap = opener(ref, TyresPage{}), .key = "tile-tyres"}),
    };

    std::vector<tk::WidgetPtr> column;
    const bool percent = gauge.shows == EnergyGauge::Shows::fuelPercent || gauge.shows == EnergyGauge::Shows::chargePercent;
    if (percent && reading && reading->simulated) column.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
    column.push_back(tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::spaceAround,
                              .crossAxisAlignment = tk::CrossAxisAlignment::center,
                              .children = {Gauge(std::move(energy)), orb, Gauge(std::move(service))}}));
    // The columns follow the width the grid really gets, not the window's. The tiles are captured
    // by value because this builder can run again when that width changes.
    column.push_back(tk::LayoutBuilder([tiles](tk::BuildContext&, const tk::BoxConstraints& box) -> tk::WidgetPtr {
        return tk::Grid({.columns = owner_home_panel::tileColumns(box.maxWidth), .spacing = 10, .runSpacing = 10, .children = tiles});
    }));
    column.push_back(tk::FilledButton({.onPressed = opener(ref, DiagnosisHubPage{}),
                                       .icon = tk::Icon(merIcon(glyph::settings_suggest)),
                                       .child = tk::Text(l.homeDiagnose()),
                                       .key = "home-diagnose"}));
    tk::WidgetPtr panel = Panel({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 14, .children = std::move(column)})});
    // The panel is made once, and the frames just wrap it again. The curve holds t at 0 for the
    // first 35%, 385 of the 1100 ms, so the panel follows the hero card's start. At t = 0.5 it
    // stands 11 px low at half opacity.
    return Grow({.animationKey = QStringLiteral("panel-") + car->id,
                 .duration = rt::milliseconds(1100),
                 .curve = tk::intervalCurve(0.35, 1.0, tk::curves::easeOutCubic()),
                 .builder = [panel](tk::BuildContext&, double t) -> tk::WidgetPtr {
                     // Moved down by up to 22 px while it fades in.
                     return tk::Opacity({.opacity = t, .child = tk::Padding({.padding = tk::EdgeInsets{.left = 0, .top = (1 - t) * 22, .right = 0, .bottom = 0}, .child = panel})});
                 },
                 .key = "home-panel"});
}

// Shows the total, its currency and a small chart of the months, or a line of text when there is
// no summary. It finds the current car itself and takes no space without one.
tk::WidgetPtr SpendCard::build(tk::BuildContext& ctx) const {
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    if (!car) return tk::SizedBox::shrink();
    const rt::Instant now = app.clock().now();
    const std::optional<SpendSummary> summary =
        app.ownerLog().homeFigures(car->id, app.ownerLog().odometerKm(car->id), app.carBook().profile(car->id).tankLiters, now).lastSixMonths;
    std::vector<tk::WidgetPtr> rows{tk::Row({.children = {tk::Expanded(CardTitle({.icon = merIcon(glyph::bar_chart), .title = l.dashSpend()})),
                                                          tk::Icon(merIcon(glyph::chevron_right), {.size = 20})}})};
    if (!summary) {
        rows.push_back(tk::Text(l.dashSpendEmpty(), {.style = theme.textTheme.bodySmall}));
    } else {
        rows.push_back(tk::Text(fmtMoney(summary->total().toDouble(), summary->currency),
                                {.style = theme.textTheme.headlineSmall.merge({.fontWeight = 700}), .maxLines = 1, .key = "dash-spend-total"}));
        QString caption = l.dashSpendCaption(ltrIsolate(summary->currency));
        // Other currencies are named on a line of their own; nothing here converts them.
        if (!summary->others.isEmpty()) caption += u'\n' + l.dashSpendOther(ltrIsolate(summary->others.join(QStringLiteral(", "))));
        rows.push_back(tk::Text(caption, {.style = theme.textTheme.bodySmall}));
        // The two lists are filled in one loop because the chart takes them side by side: the
        // label at an index belongs to the value at that index.
        std::vector<double> values;
        QStringList labels;
        // Each month by its number, in Latin digits in every language.
        for (const MonthSpend& m : summary->months) {
            values.push_back(m.amount.toDouble());
            labels << QString::number(m.month);
        }
        // Kept from screen readers, which get the total and the caption as text instead.
        rows.push_back(tk::ExcludeSemantics(AreaChart({.values = std::move(values), .labels = std::move(labels)})));
    }
    const auto ref = ctx.ref();
    return TintCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 8, .children = std::move(rows)}),
                     .onTap = [ref] { runWhileMounted(ref, [&] { return pushRoute(ref, FinancePage{}); }); },
                     .key = "home-spend"});
}

}  // namespace mer
