#include "lib/ui/owner/expenses_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/expenses.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/owner/owner_figures.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/owner/forms/expense_labels.h"
#include "lib/ui/owner/forms/expense_sheet.h"
#include "lib/ui/owner/gas_cards.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace owner_expenses_screen {

using Rows = std::vector<tk::WidgetPtr>;

QString plainAmount(double amount, const QString& currency) {
    return ltrIsolate(currency.isEmpty() ? fmtPlain(amount) : fmtPlain(amount) + u' ' + currency);
}

tk::WidgetPtr expenseCard(tk::BuildContext& ctx, const ExpensesView& repo, const Expense& e) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const QString lang = L10nX::lang(ctx);
    QStringList details{fmtDayIn(lang, e.spentOn)};
    if (e.liters) details << l.sumLiters(fmtPlain(e.liters->toDouble()));
    if (e.category == u"fuel" && e.fuelType && (*e.fuelType == u"lpg" || *e.fuelType == u"cng")) details << fuelTypeLabel(l, *e.fuelType);
    if (e.kwh) {
        QString kwh = ltrIsolate(fmtPlain(e.kwh->toDouble()) + QStringLiteral(" kWh"));
        if (e.chargeSource) kwh += u' ' + chargeSourceLabel(l, *e.chargeSource);
        details << kwh;
    }
    if (e.odometerKm) details << l.unitKm(fmtNumberIn(lang, *e.odometerKm));
    Rows middle{tk::Text(expenseCategoryLabel(l, e.category), {.style = theme.textTheme.titleMedium}),
                tk::Text(details.join(QStringLiteral(" · ")), {.style = theme.textTheme.bodySmall})};
    if (e.note && !e.note->isEmpty())
        middle.push_back(tk::Text(*e.note, {.style = theme.textTheme.bodySmall, .maxLines = 1, .overflow = tk::TextOverflow::ellipsis, .softWrap = false}));
    const bool queued = repo.isPending(e.vehicleId, e.id);
    if (queued || e.simulated) {
        Rows marks;
        if (queued) marks.push_back(tk::Text(l.expWaiting(), {.style = theme.textTheme.labelSmall, .key = tk::Key(QStringLiteral("exp-waiting-") + e.id)}));
        if (e.simulated) marks.push_back(SimBadge());
        middle.push_back(tk::Wrap({.spacing = 8, .runSpacing = 4, .children = std::move(marks)}));
    }
    const auto ref = ctx.ref();
    return SectionCard({.child = tk::Row({.spacing = 12,
                                          .children = {LeadingTile({.icon = expenseCategoryIcon(e.category), .size = 44}),
                                                       tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                                .spacing = 2,
                                                                                .children = std::move(middle)})),
                                                       tk::Text(plainAmount(e.amount.toDouble(), e.currency), {.style = theme.textTheme.titleMedium})}}),
                        .onTap = [ref, e] {
                            runWhileMounted(ref, [&] { return showExpenseSheet(ref, e.vehicleId, e.category, e); });
                        },
                        .key = tk::Key(QStringLiteral("exp-") + e.id)});
}

}  // namespace owner_expenses_screen

tk::WidgetPtr ExpensesScreen::build(tk::BuildContext& ctx) const {
    using namespace owner_expenses_screen;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    OwnerLogOps* owner = &app.ownerLog();
    // The car's expenses are read off the window's thread the first time, and
    // the figures over a long list worked out there: the page shows it is
    // loading until both are in.
    if (car) {
        tk::WidgetPtr loading = carLogLoading(app, car->id, {CarLogPart::expenses});
        if (!loading && !owner->expenseFiguresReady(car->id)) loading = loadingBlock(QStringLiteral("carlog-loading"));
        if (loading) return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.toolExpenses())}), .body = std::move(loading)});
    }
    // The store's own list, shared and never changed: held by the rows, which
    // are made as they come into view.
    static const auto none = std::make_shared<const std::vector<Expense>>();
    const std::shared_ptr<const std::vector<Expense>> kept = car ? owner->expensesView().snapshot(car->id) : none;
    const std::vector<Expense>& expenses = *kept;
    const std::optional<QString> powertrain = app.currentPowertrain();
    static const OwnerLogOps::ExpenseFigures noFigures;
    const OwnerLogOps::ExpenseFigures& figures = car ? owner->expenseFigures(car->id) : noFigures;
    const std::optional<FuelStats>& stats = figures.fuel;
    const auto ref = ctx.ref();
    std::function<void()> add;
    if (car) add = [ref, id = car->id] { runWhileMounted(ref, [&] { return showExpenseSheet(ref, id); }); };

    Rows rows{tk::Text(l.expIntro(), {.style = theme.textTheme.bodySmall})};
    if (powertrain != QStringLiteral("bev")) {
        Rows fuel{CardTitle({.icon = merIcon(glyph::local_gas_station), .title = l.fuelTitle()})};
        if (!stats) {
            fuel.push_back(tk::Text(l.fuelNeedsData(), {.style = theme.textTheme.bodySmall}));
        } else {
            fuel.push_back(tk::Text(l.fuelValue(fmtPlain(std::round(stats->per100 * 10) / 10)),
                                    {.style = theme.textTheme.headlineSmall.merge({.fontWeight = 600}), .key = "exp-fuel-value"}));
            fuel.push_back(tk::Text(l.fuelBasis(fmtPlain(double(stats->km))), {.style = theme.textTheme.bodySmall}));
        }
        if (car)
            fuel.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::FilledButton({.onPressed = [ref, id = car->id] {
                                                                     runWhileMounted(ref, [&] { return showExpenseSheet(ref, id, QStringLiteral("fuel")); });
                                                                 },
                                                                 .icon = tk::Icon(merIcon(glyph::local_gas_station)),
                                                                 .child = tk::Text(l.expAddFuel()),
                                                                 .key = "exp-add-fuel"})}));
        rows.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(fuel)}),
                                    .key = "exp-fuel-card"}));
    }
    if (powertrain == QStringLiteral("bev") || powertrain == QStringLiteral("phev") || figures.anyCharging)
        rows.push_back(ChargingCard({.summary = figures.charging, .key = "exp-charging"}));
    if (expenses.empty())
        rows.push_back(car ? EmptyState({.icon = merIcon(glyph::receipt_long), .message = l.expEmpty(), .actionLabel = l.expAdd(), .onAction = add, .key = "exp-empty"})
                           : EmptyState({.icon = merIcon(glyph::receipt_long), .message = l.expEmpty(), .key = "exp-empty"}));
    PageRows page;
    page.add(std::move(rows));
    page.each(int(expenses.size()), [owner, kept](tk::BuildContext& c, int i) {
        return expenseCard(c, owner->expensesView(), (*kept)[std::size_t(i)]);
    });

    tk::WidgetPtr fab;
    if (car) fab = tk::FilledButton({.onPressed = add, .icon = tk::Icon(merIcon(glyph::add)), .child = tk::Text(l.expAdd()), .key = "exp-add"});
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.toolExpenses())}),
                         .body = lazyPage(ctx, std::move(page), {.padding = tk::EdgeInsets{.left = 16, .top = 16, .right = 16, .bottom = kFloatingButtonRoom}, .key = "exp-list"}),
                         .floatingActionButton = fab});
}

}  // namespace mer
