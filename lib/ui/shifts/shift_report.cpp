#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/shifts/report_figures.h"
#include "lib/core/shifts/work_csv.h"
#include "lib/core/shifts/work_desk.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/shifts/shift_parts.h"
#include "lib/ui/shifts/shift_views.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace shift_report_detail {

using Rows = std::vector<tk::WidgetPtr>;

QString kmWord(const AppLocalizations& l) { return l.unitKm(QString()).trimmed(); }
QString roundedPlain(std::optional<double> v) { return v ? fmtPlain(std::round(*v)) : noValueText(); }

// What the report of one period is made of.
struct Period {
    std::vector<Shift> shifts;
    std::vector<WorkReport> reports;
    std::vector<std::pair<Shift, WorkItem>> owed;
};

Period gather(LogFacade& app, WorkDesk& desk, const QString& vehicleId, int span, rt::Instant now) {
    const rt::Instant from = span > 0 ? rt::localStartOfDay(rt::addDays(rt::localDate(now), -(span - 1))) : rt::localTime(2000, 1, 1);
    const rt::LocalDate fromDay = rt::localDate(from);
    Period p;
    const std::vector<Shift> all = desk.shifts(vehicleId);
    for (const Shift& s : all) {
        if (s.startAt < from) continue;
        Shift shown = s;
        if (!s.endAt) shown.measuredKm = desk.kmNow(s);
        p.shifts.push_back(std::move(shown));
    }
    std::vector<WorkDay> days;
    for (const WorkDay& d : app.carBook().workDays(vehicleId)) {
        const rt::LocalDate day = rt::parseDay(d.day).value_or(rt::makeDate(2000, 1, 1));
        if (!(day < fromDay)) days.push_back(d);
    }
    std::vector<Expense> expenses;
    std::vector<ServiceRecord> records;
    expenses = app.ownerLog().currentExpenses();
    records = app.ownerLog().currentRecords();
    const CarProfile profile = app.carBook().profile(vehicleId);
    const std::optional<Vehicle> car = app.currentVehicle();
    const std::optional<qint64> odometer = car ? app.ownerLog().odometerKm(car->id) : std::nullopt;
    PerKm fuel = [&](const QString& currency) -> std::optional<double> {
        const std::optional<PerUnit> per = energyPerKm(expenses, profile, currency);
        return per ? std::optional<double>(per->value) : std::nullopt;
    };
    PerKm wear = [&](const QString& currency) -> std::optional<double> {
        const std::optional<CostPerKm> cost = costPerKm(expenses, odometer, profile, records, currency);
        return cost ? cost->service : std::nullopt;
    };
    p.reports = workReports(p.shifts, now, workDayFigures(days), fuel, wear);
    for (const Shift& s : all)
        for (const WorkItem& i : s.items)
            if (i.owed()) p.owed.emplace_back(s, i);
    return p;
}

class ShiftReportState : public tk::State<ShiftReport> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        WorkDesk* desk = workDeskOf(ctx);
        const QString vehicleId = widget().vehicleId;
        if (!desk) return tk::SizedBox::shrink();
        if (tk::WidgetPtr loading = carLogLoading(app, vehicleId, {CarLogPart::book, CarLogPart::expenses, CarLogPart::records})) return loading;
        const Period period = gather(app, *desk, vehicleId, span_, ctx.clock().now());
        const tk::TextStyle small = theme.textTheme.bodySmall;

        Rows col;
        Rows spans;
        for (int span : {1, 7, 30, 365, 0}) {
            const QString label = span == 1 ? l.workToday() : span == 7 ? l.workWeek() : span == 30 ? l.workMonth() : span == 365 ? l.workDays(365) : l.shAllTime();
            spans.push_back(tk::ChoiceChip({.label = label,
                                            .selected = span == span_,
                                            .onSelected = [this, span](bool) { setState([&] { span_ = span; }); },
                                            .showCheckmark = false,
                                            .key = "span-" + QString::number(span)}));
        }
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(spans)}));
        if (period.reports.empty())
            col.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 24),
                                       .child = tk::Text(l.shNoReport(), {.textAlign = tk::TextAlign::center, .key = "report-empty"})}));
        const bool anyItems = std::any_of(period.shifts.begin(), period.shifts.end(), [](const Shift& s) { return !s.items.empty(); });
        for (const WorkReport& r : period.reports) reportCard(ctx, r, anyItems, period.shifts, col);

        if (!period.owed.empty()) {
            col.push_back(CardTitle({.icon = merIcon(glyph::account_balance_wallet), .title = l.shDebts(), .key = "report-debts"}));
            for (const auto& [shift, item] : period.owed) col.push_back(WorkItemRow(vehicleId, shift, item));
        }
        col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                 .child = tk::TextButton({.onPressed = [ref = ctx.ref()] {
                                                              if (ref) openRoute(*ref, WorkPage{});
                                                          },
                                                          .icon = tk::Icon(merIcon(glyph::edit_note)),
                                                          .child = tk::Text(l.shManual()),
                                                          .key = "work-manual"})}));
        (void)small;
        return tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24},
                             .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 12, .children = std::move(col)})}});
    }

private:
    void reportCard(tk::BuildContext& ctx, const WorkReport& r, bool anyItems, const std::vector<Shift>& shifts, Rows& col) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const QString cur = r.currency;
        const double pocket = reportPocket(r);
        const std::optional<double> real = reportReal(r);

        // The inverted card gives its own text colour: only sizes and weights here.
        const tk::TextStyle label{.fontSize = small.fontSize};
        Rows turned{tk::Text(l.workNet(), {.style = label}),
                    tk::FittedText(fmtMoney(pocket, cur), {.style = {.fontSize = theme.textTheme.displaySmall.fontSize, .fontWeight = 700}, .maxLines = 1, .key = "report-pocket-" + cur})};
        if (real) {
            turned.push_back(tk::Text(l.shReal(), {.style = label}));
            turned.push_back(tk::Text(fmtMoney(std::round(*real), cur), {.style = {.fontSize = theme.textTheme.titleLarge.fontSize, .fontWeight = 600}, .key = "report-real-" + cur}));
        }
        col.push_back(TurnedCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .mainAxisSize = tk::MainAxisSize::min, .spacing = 4, .children = std::move(turned)})}));
        QString hint;
        if (real) hint = l.shRealHint();
        else if (!r.fuelPerKm) hint = l.shRealNone();
        else hint = l.shKmMissing(QString::number(r.shifts - r.kmShifts));
        col.push_back(tk::Text(hint, {.style = small, .key = "report-hint-" + cur}));
        col.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                               .children = {tk::Expanded({.child = ShiftFigure(fmtWorked(l, r.worked), l.shTime())}),
                                            tk::Expanded({.child = ShiftFigure(ltrIsolate(fmtPlain(std::round(r.km))), l.shDistance() + QStringLiteral(" (") + kmWord(l) + u')')}),
                                            tk::Expanded({.child = ShiftFigure(roundedPlain(reportPerHour(r)), l.shPerHour())}),
                                            tk::Expanded({.child = ShiftFigure(roundedPlain(reportPerKm(r)), l.shPerKm())})},
                               .key = "report-figures-" + cur}));
        col.push_back(ShiftSplit(r, "report-split-" + cur));
        if (r.byDay.size() > 1) {
            std::vector<std::pair<QString, double>> days(r.byDay.begin(), r.byDay.end());
            if (days.size() > 14) days.erase(days.begin(), days.end() - 14);
            for (auto& [day, value] : days) day = day.right(2);
            col.push_back(CardTitle({.icon = merIcon(glyph::calendar_today), .title = l.shByDay()}));
            col.push_back(WorkBars(std::move(days), "report-days-" + cur));
        }
        if (r.fares >= 5) {
            std::vector<std::pair<QString, double>> hours;
            for (const auto& [hour, value] : r.byHour) hours.emplace_back(QString::number(hour), value);
            col.push_back(CardTitle({.icon = merIcon(glyph::schedule), .title = l.shByHour()}));
            col.push_back(WorkBars(std::move(hours), "report-hours-" + cur));
            if (const std::optional<int> best = reportBestHour(r))
                col.push_back(tk::Text(l.shBestHour(ltrIsolate(QString::number(*best) + QStringLiteral(":00"))), {.style = small, .key = "report-best-" + cur}));
        }
        if (r.byApp.size() > 1) {
            std::vector<std::pair<QString, double>> apps(r.byApp.begin(), r.byApp.end());
            std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
            std::vector<StatRow> rows;
            for (const auto& [name, amount] : apps)
                rows.push_back({name.isEmpty() ? l.shNoApp() : name, ltrIsolate(cur.isEmpty() ? fmtPlain(amount) : fmtPlain(amount) + u' ' + cur)});
            col.push_back(CardTitle({.icon = merIcon(glyph::smartphone), .title = l.shByApp()}));
            col.push_back(StatCard({.rows = std::move(rows), .key = "report-apps-" + cur}));
        }
        Rows buttons{tk::OutlinedButton({.onPressed = [this, r] { shareText(r); },
                                         .icon = tk::Icon(merIcon(glyph::share)),
                                         .child = tk::Text(l.shShare()),
                                         .key = "report-share-" + cur})};
        if (anyItems)
            buttons.push_back(tk::OutlinedButton({.onPressed = [this, shifts] { shareCsv(shifts); },
                                                  .icon = tk::Icon(merIcon(glyph::table_chart)),
                                                  .child = tk::Text(l.shCsv()),
                                                  .key = "report-csv-" + cur}));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)}));
    }

    void shareText(const WorkReport& r) {
        const auto& share = tk::PlatformScope::of(context()).share;
        if (share) run(share->shareText(shiftReportText(L10nX::l(context()), r, span_)), std::function<void(bool)>{});
    }

    void shareCsv(const std::vector<Shift>& shifts) {
        const auto& l = L10nX::l(context());
        const QStringList headings{l.expDay(), l.shTime(), l.shLines(), l.expAmountLabel(), l.shCommission(), QString(), l.shPayCash(), l.shByApp(), l.expNote()};
        const QString text = workCsv(shifts, headings, [&l](const QString& kind) { return workKindLabel(l, kind); });
        const auto& share = tk::PlatformScope::of(context()).share;
        if (share) run(share->shareFile(QStringLiteral("mervane-work.csv"), text.toUtf8(), QStringLiteral("text/csv")), std::function<void(bool)>{});
    }

    int span_ = 7;
};

}  // namespace shift_report_detail

std::unique_ptr<tk::StateBase> ShiftReport::createState() const { return std::make_unique<shift_report_detail::ShiftReportState>(); }

QString shiftReportText(const AppLocalizations& l, const WorkReport& r, int span) {
    const QString cur = r.currency;
    auto money = [&](double v) { return fmtMoney(v, cur); };
    QStringList lines{QStringLiteral("Mervane · ") + l.shTitle(), span > 0 ? l.workDays(span) : l.shAllTime(), QString(),
                      l.shEarned() + l.labelColon() + money(r.gross)};
    if (r.commission > 0) lines << l.shTook() + l.labelColon() + money(r.commission);
    if (r.rent > 0) lines << l.shRent2() + l.labelColon() + money(r.rent);
    for (const auto& [kind, amount] : r.spent) lines << workKindLabel(l, kind) + l.labelColon() + money(amount);
    lines << l.workNet() + l.labelColon() + money(reportPocket(r));
    if (const std::optional<double> real = reportReal(r)) lines << l.shReal() + l.labelColon() + money(std::round(*real));
    lines << l.shTime() + l.labelColon() + fmtWorked(l, r.worked);
    if (r.km > 0) lines << l.shDistance() + l.labelColon() + autoIsolate(l.unitKm(fmtPlain(std::round(r.km))));
    if (r.unpaid > 0) lines << l.shOwed() + l.labelColon() + money(r.unpaid);
    return lines.join(u'\n');
}

}  // namespace mer
