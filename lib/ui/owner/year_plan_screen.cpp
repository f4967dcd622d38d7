/*
 * Builds the page that lays out a car's expected costs month by month, from the plan that
 * HomeFacade hands over. The build method turns the plan into a summary card followed by one card
 * per month that has items, or shows a single message when there is nothing to list. Amounts in
 * different currencies are kept apart throughout, with no conversion. The chart helper reduces the
 * months to shares of the largest one and hands them to the painter, which turns shares into
 * rectangles.
 */
#include "lib/ui/owner/year_plan_screen.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/carlog/figures/year_plan.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/scopes.h"

#include <algorithm>

namespace mer {
namespace owner_year_plan {

using Rows = std::vector<tk::WidgetPtr>;
constexpr double kBarHeight = 72;

// Amounts in different currencies are joined with " + " and not added up. Empty totals give an
// empty string, which the summary replaces with a dash.
QString totalsText(const CurrencyTotals& totals) {
    QStringList parts;
    for (const auto& [currency, amount] : totals) parts << fmtMoney(amount, currency);
    return parts.join(QStringLiteral(" + "));
}

// A month's size for the chart is its largest single-currency total, since amounts in different
// currencies can't be summed. Totals of 300 in one currency and 120 in another give 300; a month
// without totals gives 0.
double monthValue(const PlanMonth& m) {
    double most = 0;
    for (const auto& [currency, amount] : m.totals()) most = std::max(most, amount);
    return most;
}

// Tells where the amount comes from. A cost of the user's own is worded differently for fuel than
// for the other kinds.
QString basisText(const AppLocalizations& l, const PlanItem& item) {
    switch (item.cost) {
        case PlanCost::unknown: return l.yearNoCost();
        case PlanCost::market: return l.yearMarketBasis();
        case PlanCost::own: return item.kind == u"fuel" ? l.yearFuelBasis() : l.yearOwnBasis();
    }
    return {};
}

tk::WidgetPtr itemRow(tk::BuildContext& ctx, const PlanItem& item) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const QString lang = L10nX::lang(ctx);
    // Any kind other than document or service counts as fuel, and gets the fuel title and glyph.
    const bool fuel = item.kind != u"document" && item.kind != u"service";
    const char32_t glyph = item.kind == u"document" ? glyph::description : item.kind == u"service" ? glyph::build : glyph::local_gas_station;
    QString title = l.yearFuel();
    if (item.kind == u"document" && item.document) title = documentName(l, *item.document);
    else if (item.kind == u"service" && item.reminder) title = item.reminder->title;
    QStringList parts;
    // The late wording takes the place of the date. Fuel rows show neither a day nor the estimated
    // mark, so normally only their basis remains.
    if (item.late) parts << l.yearLate();
    else if (!fuel) parts << fmtCalendarDay(lang, item.day);
    if (item.estimated && !fuel) parts << l.yearEstimated();
    parts << basisText(l, item);
    Rows row{tk::Icon(merIcon(glyph), {.size = 22}),
             tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                      .mainAxisSize = tk::MainAxisSize::min,
                                      .spacing = 2,
                                      .children = {tk::Text(title), tk::Text(parts.join(QStringLiteral(" · ")), {.style = theme.textTheme.bodySmall})}}))};
    // An item without an amount gets no figure on the right. The isolate keeps number and currency
    // in left-to-right order inside right-to-left text.
    if (item.amount) {
        const QString currency = item.currency.value_or(QString());
        const QString amount = fmtPlain(item.amount->toDouble());
        row.push_back(tk::Text(ltrIsolate(currency.isEmpty() ? amount : amount + u' ' + currency)));
    }
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 6), .child = tk::Row({.spacing = 12, .children = std::move(row)})});
}

// One painted view however many months it shows; hidden from assistive
// technology, as the totals and the peak month are told in words above it.
tk::WidgetPtr bars(tk::BuildContext& ctx, const YearPlan& plan) {
    double top = 0;
    for (const PlanMonth& m : plan.months) top = std::max(top, monthValue(m));
    // A plan can hold items with no priced amount. Returning null here avoids dividing by zero
    // below, and the caller then leaves the chart out.
    if (top <= 0) return nullptr;
    const std::optional<PlanMonth> peak = plan.peak();
    std::vector<double> shares;
    shares.reserve(plan.months.size());
    std::optional<std::size_t> peakAt;
    for (const PlanMonth& m : plan.months) {
        // The index is read before the push, so shares.size() is the position this month is about
        // to take.
        if (peak && peak->month == m.month) peakAt = shares.size();
        // The floor of 0.05 keeps a stub visible for months without cost. With a top of 400, a
        // month of 100 gets 0.25 and a month of 0 gets 0.05, which is 3.6 of the 72 height.
        shares.push_back(std::clamp(monthValue(m) / top, 0.05, 1.0));
    }
    const bool rtl = tk::Directionality::of(ctx) == tk::TextDirection::rtl;
    auto painter = std::make_shared<YearBarsPainter>(std::move(shares), peakAt, tk::Theme::of(ctx).colorScheme.primary, rtl);
    return tk::ExcludeSemantics(tk::CustomPaint({.painter = std::move(painter), .height = kBarHeight, .key = "year-bars"}));
}

}  // namespace owner_year_plan

QRectF YearBarsPainter::bar(std::size_t i, tk::Size size) const {
    const std::size_t n = shares.size();
    // This also covers an empty chart, where the unsigned n - 1 below would wrap around.
    if (i >= n) return {};
    // Twelve bars in a width of 356 leave 356 - 44 = 312, so each column is 26 wide and starts 30
    // after the previous one. In right-to-left, month 0 takes slot 11 and starts at 330. The max
    // stops a very narrow chart from giving negative widths.
    const double column = std::max(0.0, (size.width - kGap * double(n - 1)) / double(n));
    const std::size_t k = rtl ? n - 1 - i : i;
    const double h = size.height * std::clamp(shares[i], 0.0, 1.0);
    return {double(k) * (column + kGap), size.height - h, column, h};
}

// With no peak set the optional equals no index, so every bar gets the paler colour.
tk::Color YearBarsPainter::colourOf(std::size_t i) const { return colour.withOpacity(peak == i ? 1.0 : 0.45); }

void YearBarsPainter::paint(tk::Canvas& canvas, tk::Size size) const {
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const QRectF r = bar(i, size);
        if (r.width() <= 0 || r.height() <= 0) continue;
        // The radius is capped at half of each side, so a bar 3.6 high is rounded by 1.8 instead
        // of 4.
        canvas.drawRRect(r, std::min({kRadius, r.width() / 2, r.height() / 2}), tk::Paint::fill(colourOf(i)));
    }
}

// The cast relies on the old painter being of this same class. A new field that affects the
// drawing must be compared here too, or its change won't trigger a repaint.
bool YearBarsPainter::shouldRepaint(const tk::CustomPainter& old) const {
    const auto& o = static_cast<const YearBarsPainter&>(old);
    return o.shares != shares || o.peak != peak || o.colour != colour || o.rtl != rtl;
}

tk::WidgetPtr YearPlanScreen::build(tk::BuildContext& ctx) const {
    using namespace owner_year_plan;
    HomeFacade& app = AppScope::of<HomeFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const QString lang = L10nX::lang(ctx);
    const std::optional<YearPlan> plan = app.yearPlan();
    auto page = [&](tk::WidgetPtr body) { return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.yearTitle())}), .body = std::move(body)}); };
    if (!plan || plan->items().empty())
        return page(tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24),
                                            .child = tk::Text(l.yearEmpty(), {.textAlign = tk::TextAlign::center, .key = "year-empty"})})));

    const CurrencyTotals totals = plan->totals();
    Rows summary{tk::Text(l.yearTotal()),
                 tk::Text(totals.empty() ? QStringLiteral("—") : totalsText(totals),
                          {.style = theme.textTheme.headlineSmall.merge({.fontWeight = 600}), .key = "year-total-amount"})};
    if (const std::optional<PlanMonth> peak = plan->peak())
        summary.push_back(tk::Text(l.yearPeak(fmtMonthIn(lang, peak->month.year, peak->month.month)), {.key = "year-peak"}));
    // Items without a known cost are counted in words, because the total above can't include them.
    if (const qint64 unknown = plan->unknown(); unknown > 0)
        summary.push_back(tk::Text(l.yearUnknown(unknown), {.style = theme.textTheme.bodySmall, .key = "year-unknown"}));
    if (auto chart = bars(ctx, *plan)) summary.push_back(chart);

    Rows rows{SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(summary)}),
                           .key = "year-total"})};
    for (const PlanMonth& m : plan->months) {
        // Months without items get no card, though they still have a bar in the chart.
        if (m.items.empty()) continue;
        Rows block{tk::Row({.spacing = 8,
                            .children = {tk::Expanded(tk::Text(fmtMonthIn(lang, m.month.year, m.month.month), {.style = theme.textTheme.titleMedium})),
                                         tk::Text(totalsText(m.totals()), {.style = theme.textTheme.titleSmall})}})};
        for (const PlanItem& item : m.items) block.push_back(itemRow(ctx, item));
        // The key carries the year as well as the month, so the same month of two years stays
        // distinct.
        rows.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(block)}),
                                    .key = tk::Key(QStringLiteral("year-month-%1-%2").arg(m.month.year).arg(m.month.month))}));
    }
    rows.push_back(tk::Text(l.yearNote(), {.style = theme.textTheme.bodySmall}));
    return page(tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(rows), .key = "year-list"}));
}

}  // namespace mer
