/*
 * Shows spending for one period and keeps the grouping, the range and the picked days as widget
 * state. Each build turns the range into a first and last day, asks the owner's log operations for
 * the figures of that span and grouping, and returns a loading page while they are not ready. The
 * chips and segments only change state; the build that follows asks for the matching figures.
 * Amounts stay apart by currency, one card each. A custom range comes from two date pickers run in
 * a coroutine, which writes its result only after both have been answered.
 */
#include "lib/ui/owner/reports/finance_screen.h"

#include "lib/controller/facades/app_basics.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/log_forms.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/owner/forms/expense_labels.h"
#include "lib/ui/owner/forms/owner_reach.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace mer {
namespace finance_screen_impl {

// Both bounds are included: 2 to 31 buckets get a chart, while 1 or 32 get none and are only
// listed as rows.
constexpr int kChartMin = 2;
constexpr int kChartMax = 31;


QString dayOf(const QString& lang, rt::LocalDate d) { return fmtCalendarDay(lang, d); }

class FinanceState : public tk::State<FinanceScreen> {
public:
    void initState() override {
        // Without the facade in scope the opening is simply not counted and the page still builds.
        if (AppBasics* app = AppScope::maybeRead<AppBasics>(context())) run(app->usage().open(QStringLiteral("owner.finance")));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        // A null page means the records and expenses are loaded and the build may go on. Without a
        // car there is nothing to wait for.
        if (const std::optional<Vehicle> car = app.currentVehicle())
            if (tk::WidgetPtr loading = carLogLoadingPage(AppScope::of<LogFacade>(ctx), car->id, {CarLogPart::records, CarLogPart::expenses}, l.toolFinance()))
                return loading;
        const rt::LocalDate today = rt::localDate(app.clock().now());
        // The picked days are passed for every range, and both are empty until a custom range has
        // been chosen.
        const auto [from, to] = spendPeriod(range_, today, customFrom_, customTo_);
        // Worked out off the window's thread over a long log.
        std::optional<SpendReport> none;
        // Points either at the owner's figures or at the local report above, which is declared
        // outside the branches so that it lives until the end of the build.
        const SpendReport* figures = nullptr;
        if (OwnerLogOps* owner = ownerFeaturesOf(ctx); owner && app.currentVehicle()) {
            // Null means the figures for this span and grouping are still being worked out, so
            // nothing below may use the pointer before the check.
            figures = owner->spendFigures(app.currentVehicle()->id, from, to, grouping_);
            if (!figures) return figuresLoadingPage(l.toolFinance());
        } else {
            // With no car or no owner features a report over empty lists stands in, so the code
            // below reads one report in either case and still has a period to print.
            none = spendReport(std::vector<ServiceRecord>{}, from, to, grouping_, std::vector<Expense>{});
            figures = &*none;
        }
        const SpendReport& report = *figures;

        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Text(l.finIntro(), {.style = text.bodyMedium, .key = "fin-intro"}));
        col.push_back(tk::SegmentedButton<SpendGrouping>({.segments = {{.value = SpendGrouping::day, .label = l.finGroupDay()},
                                                                       {.value = SpendGrouping::week, .label = l.finGroupWeek()},
                                                                       {.value = SpendGrouping::month, .label = l.finGroupMonth()}},
                                                          .selected = {grouping_},
                                                          .onSelectionChanged = [this](const std::set<SpendGrouping>& s) {
                                                              // An empty selection leaves the grouping as it was;
                                                              // taking the first element of an empty set would be
                                                              // undefined.
                                                              if (!s.empty()) setState([&] { grouping_ = *s.begin(); });
                                                          },
                                                          .showSelectedIcon = false,
                                                          .keyPrefix = QStringLiteral("fin-grouping"),
                                                          .key = "fin-grouping"}));
        std::vector<tk::WidgetPtr> chips;
        // The callback ignores its flag, so tapping the selected chip again keeps it selected and
        // one range is in force at all times.
        for (const auto& [r, label] : {std::pair<SpendRange, QString>{SpendRange::week, l.finRange7()},
                                       {SpendRange::month, l.finRange30()},
                                       {SpendRange::halfYear, l.finRange6m()},
                                       {SpendRange::year, l.finRangeYear()}})
            chips.push_back(tk::ChoiceChip({.label = label,
                                            .selected = range_ == r,
                                            .onSelected = [this, r](bool) { setState([&] { range_ = r; }); },
                                            .showCheckmark = false,
                                            .key = "fin-range-" + spendRangeName(r)}));
        // Kept out of the loop because a tap opens the pickers instead of setting the range. The
        // selection moves only once both days are picked, and tapping it while selected is the way
        // to change them.
        chips.push_back(tk::ChoiceChip({.label = l.finRangeCustom(),
                                        .avatar = tk::Icon(merIcon(glyph::date_range), {.size = 18}),
                                        .selected = range_ == SpendRange::custom,
                                        .onSelected = [this](bool) { pick(); },
                                        .showCheckmark = false,
                                        .key = "fin-range-custom"}));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        // Prints the days held by the report, so the line agrees with the figures under it.
        col.push_back(tk::Text(l.finPeriod(dayOf(lang, report.from), dayOf(lang, report.to)), {.style = text.titleSmall, .key = "fin-period"}));
        if (report.currencies.empty())
            col.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 24),
                                       .child = tk::Text(l.finEmpty(), {.textAlign = tk::TextAlign::center, .key = "fin-empty"})}));
        for (const CurrencyReport& c : report.currencies) col.push_back(card(ctx, report, c));
        // This count belongs to the whole report and not to a currency, so it stands once below
        // the cards.
        if (report.unpriced > 0) col.push_back(tk::Text(l.finUnpriced(fmtPlain(double(report.unpriced))), {.style = text.bodySmall, .key = "fin-unpriced"}));

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.toolFinance())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::MaxWidthBox({.maxWidth = 860,
                                                                              .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                   .spacing = 12,
                                                                                                   .children = std::move(col)})})}})});
    }

private:
    // Builds the card of one currency from top to bottom: total, record count, cost per kilometre,
    // chart, categories and bucket rows. The widget keys carry the currency so that two cards on
    // the page do not share one.
    tk::WidgetPtr card(tk::BuildContext& ctx, const SpendReport& report, const CurrencyReport& c) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const MerLook look = MerLook::of(ctx);
        const double total = c.total.toDouble();
        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Text(fmtMoney(total, c.currency), {.style = text.headlineSmall.merge({.fontWeight = 700}), .key = "fin-total-" + c.currency}));
        col.push_back(tk::Text(l.finRecords(fmtPlain(double(c.count))), {.style = text.bodyMedium}));
        // The rate is taken from the whole report, not from this currency's part. Its presence is
        // also what allows the distance to be read below without a check of its own.
        if (const std::optional<double> perKm = report.costPerKm()) {
            col.push_back(tk::Text(l.finCostPerKm(fmtMoney(*perKm, c.currency)), {.style = text.titleMedium, .key = "fin-perkm-" + c.currency}));
            col.push_back(tk::Text(l.finCostBasis(fmtPlain(double(*report.distanceKm))), {.style = text.bodySmall, .key = "fin-basis-" + c.currency}));
        }
        if (int(c.buckets.size()) >= kChartMin && int(c.buckets.size()) <= kChartMax) {
            std::vector<double> values;
            for (const SpendBucket& b : c.buckets) values.push_back(b.total.toDouble());
            // Hidden from screen readers because the amounts follow as text in the bucket rows.
            col.push_back(tk::Semantics({.excludeSemantics = true, .child = AreaChart({.values = std::move(values), .key = "fin-chart-" + c.currency})}));
        }
        // Maintenance alone would give a single bar repeating the total, so the split is left out.
        // Another lone category is still shown, since it tells what the money went on. The size
        // test comes first because front() needs an element.
        const bool onlyMaintenance = c.categories.size() == 1 && c.categories.front().first == u"maintenance";
        if (!c.categories.empty() && !onlyMaintenance) {
            col.push_back(tk::Text(l.finByCategory(), {.style = text.titleSmall, .key = "fin-bycat-" + c.currency}));
            for (const auto& [category, amount] : c.categories) {
                // An amount of 50 in a total of 200 fills 0.25 of the bar. A total of zero gives 0
                // instead of a division by zero, and the clamp keeps a negative or oversized
                // amount within the bar.
                const double share = total > 0 ? std::clamp(amount.toDouble() / total, 0.0, 1.0) : 0.0;
                col.push_back(tk::Row({.spacing = 8,
                                       .children = {tk::Icon(expenseCategoryIcon(category), {.size = 18, .color = look.accent()}),
                                                    tk::SizedBox({.width = 120, .child = tk::Text(expenseCategoryLabel(l, category), {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis})}),
                                                    tk::Expanded(tk::LinearProgressIndicator({.value = share, .key = "fin-bar-" + c.currency + "-" + category})),
                                                    tk::Text(fmtMoney(amount.toDouble(), c.currency))},
                                       .key = "fin-cat-" + c.currency + "-" + category}));
            }
        }
        std::vector<StatRow> rows;
        // Walks backwards so the report's last bucket heads the list. Buckets without records are
        // skipped here but keep their place in the chart. The label uses the same grouping the
        // figures were asked for in this build.
        for (auto it = c.buckets.rbegin(); it != c.buckets.rend(); ++it)
            if (it->count > 0) rows.push_back({spendBucketLabel(l, lang, *it, grouping_), fmtMoney(it->total.toDouble(), c.currency)});
        if (!rows.empty()) col.push_back(StatCard({.rows = std::move(rows), .key = "fin-buckets-" + c.currency}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(col)}),
                            .key = "fin-" + c.currency});
    }

    void pick() { run(pickRange(context().ref(), token())); }

    // Two pickers, the first day and then the last; cancelling either keeps
    // the range shown.
    rt::Task<void> pickRange(tk::ContextRef ref, rt::LiveToken alive) {
        // Ties the coroutine to this state's life, because the code after the waits reads and
        // writes its members.
        co_await rt::ownedBy(alive);
        if (!ref) co_return;
        const rt::LocalDate today = rt::localDate(ref->clock().now());
        // Days can be picked from 1 January fifteen years back up to today; in 2025 that starts at
        // 1 January 2010.
        const QDate first(today.year - 15, 1, 1), last = pickerDate(today);
        // With nothing picked before, the proposal is 30 days counting today: on 30 March it
        // starts at 1 March. Later openings start from the last picked days.
        const rt::LocalDate startFrom = customFrom_.value_or(rt::addDays(today, -29));
        const rt::LocalDate startTo = customTo_.value_or(today);
        tk::DatePickerArgs fromOptions{.initialDate = pickerDate(startFrom), .firstDate = first, .lastDate = last, .helpText = L10nX::l(*ref).finRangeCustom()};
        auto fromPicker = tk::showDatePicker(*ref, std::move(fromOptions));
        const std::optional<QDate> from = co_await std::move(fromPicker);
        // The page may have closed while the picker was open, so the reference is tested again
        // before the second picker uses it.
        if (!ref || !from) co_return;
        // The second picker cannot go before the first answer, which rules out a reversed range
        // but allows a single day. If the old end was 10 March and the new first day is 15 March,
        // it opens on 15 March.
        tk::DatePickerArgs toOptions{.initialDate = std::max(*from, pickerDate(startTo)), .firstDate = *from, .lastDate = last, .helpText = L10nX::l(*ref).finRangeCustom()};
        auto toPicker = tk::showDatePicker(*ref, std::move(toOptions));
        const std::optional<QDate> to = co_await std::move(toPicker);
        if (!to) co_return;
        // All three fields change in one step, so no build sees the custom range with only one new
        // day.
        setState([&] {
            customFrom_ = pickedDay(*from);
            customTo_ = pickedDay(*to);
            range_ = SpendRange::custom;
        });
    }

    SpendGrouping grouping_ = SpendGrouping::month;
    SpendRange range_ = SpendRange::halfYear;
    // Set only as a pair. Choosing a fixed range leaves them in place, ready as the pickers'
    // starting days.
    std::optional<rt::LocalDate> customFrom_, customTo_;
};

}  // namespace finance_screen_impl

// The grouping must be the one the bucket was made with, as it decides whether the end day is
// shown at all.
QString spendBucketLabel(const AppLocalizations& l, const QString& lang, const SpendBucket& bucket, SpendGrouping grouping) {
    switch (grouping) {
        case SpendGrouping::day: return fmtCalendarDay(lang, bucket.start);
        case SpendGrouping::week: return l.finPeriod(fmtCalendarDay(lang, bucket.start), fmtCalendarDay(lang, bucket.end));
        case SpendGrouping::month:
            // The isolate keeps year, slash and month in this order inside right-to-left text.
            return ltrIsolate(QString::number(bucket.start.year) + u'/' + QStringLiteral("%1").arg(bucket.start.month, 2, 10, QLatin1Char('0')));
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
    // when a grouping is added.
    return {};
}

std::unique_ptr<tk::StateBase> FinanceScreen::createState() const { return std::make_unique<finance_screen_impl::FinanceState>(); }

}  // namespace mer
