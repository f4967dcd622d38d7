/*
 * Lists the working days logged for the current car over the chosen period, puts a card of net
 * earnings per currency above them, and edits one day in a bottom sheet. Each build of the page
 * starts again from the app's facades: it filters the days, collects their currencies, gets the
 * running costs per km and hands both to the summary. It stops early with a plainer page when
 * there is no car, when the log is still loading or when the costs are not worked out yet. The
 * sheet copies an entry into text controllers once, when it opens, and turns them back into an
 * entry on save. It returns nothing to the page: the change goes to the log through the facade.
 */
#include "lib/ui/store/work_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/base/checked_math.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/core/carlog/figures/driver_totals.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/owner/owner_figures.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/screen_work.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace work_log_detail {

// Opaque orange for a net figure below zero.
constexpr std::uint32_t kWarn = 0xFFC2410Cu;

// Whole money; "—" for a figure too large for it.
QString money(double v, const QString& currency) {
    // An empty result means the figure has no whole form to show, so the placeholder stands in and
    // no currency follows it.
    const std::optional<qint64> whole = realToWhole(v);
    return whole ? fmtMoney(double(*whole), currency) : noValueText();
}
// Figures on one line, each kept in its own direction: in a right-to-left
// line, "Careem", "100 km" and "8 hours" would otherwise run together.
QString dotLine(const QStringList& parts) {
    QStringList isolated;
    for (const QString& p : parts) isolated << autoIsolate(p);
    return isolated.join(QStringLiteral(" · "));
}
// A stored number as the form shows it: a whole value without a decimal part
// (a real 50000.0 opens as "50000"), any other in its shortest form.
QString formText(const std::optional<Num>& v) {
    // A missing value gives empty text, so the field opens blank and not with a 0 that would be
    // saved as a real figure.
    if (!v) return QString();
    const double x = v->toDouble();
    // The limit of 9e15 lies just below 2^53, up to which a double holds each whole number
    // exactly; it also keeps the cast inside the range of qint64. So 50000.0 becomes "50000",
    // while 7.5 fails the floor test and goes to toString().
    if (!v->isWhole() && x == std::floor(x) && std::fabs(x) < 9e15) return QString::number(qint64(x));
    return v->toString();
}
// Odometer readings are stored as whole numbers, so they need no test for a decimal part; a
// missing reading again gives empty text.
QString formText(const std::optional<qint64>& v) { return v ? QString::number(*v) : QString(); }

// The layout shared by the page, the cards and the sheet: children take the full width, and the
// column is as tall as its content, which lets it sit inside a scrolling parent that sets no
// height.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 4) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = spacing, .children = std::move(children)});
}

// State of the page. It holds no copy of the log, just the chosen period and the usage slot, so
// the lists and sums cannot drift from the car book between builds.
class WorkState : public tk::State<WorkScreen> {
public:
    void didChangeDependencies() override { usageOpen(usage_, &AppScope::read<LogFacade>(context()).usage(), QStringLiteral("owner.work")); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString lang = L10nX::lang(ctx);
        const auto appBar = tk::AppBar({.title = tk::Text(l.workTitle())});
        const std::optional<Vehicle> car = app.currentVehicle();
        // Without a car there is no vehicle id to save a day under, so the page has neither a list
        // nor an add button.
        if (!car) return tk::Scaffold({.appBar = appBar});
        // A widget here means that one of the three parts is still loading. The check must come
        // before the car book is read below, or a half-loaded log would look like an empty one and
        // give wrong sums.
        if (tk::WidgetPtr loading = carLogLoading(app, car->id, {CarLogPart::book, CarLogPart::expenses, CarLogPart::records}))
            return tk::Scaffold({.appBar = appBar, .body = std::move(loading)});
        // The same filtered days feed the currencies, the cards and the rows, so the sums match
        // the rows beneath them.
        const std::vector<WorkDay> shown = workShownDays(app.carBook().workDays(car->id), period_, app.clock().now());
        const CarProfile profile = app.carBook().profile(car->id);

        // The period buttons go in first and do not depend on the days found, so the user can
        // leave a period that has no entries.
        std::vector<tk::WidgetPtr> list{tk::SegmentedButton<int>({.segments = {{.value = 1, .label = l.workToday()},
                                                                               {.value = 7, .label = l.workWeek()},
                                                                               {.value = 30, .label = l.workMonth()}},
                                                                  .selected = {period_},
                                                                  .onSelectionChanged = [this](const std::set<int>& s) {
                                                                      // An empty selection is ignored: taking the first
                                                                      // element of an empty set is undefined. The old
                                                                      // period then stays.
                                                                      if (!s.empty()) setState([&] { period_ = *s.begin(); });
                                                                  },
                                                                  .keyPrefix = QStringLiteral("work-period"),
                                                                  .key = QStringLiteral("work-period")})};
        // The build goes on after this message. With no days there are no currencies, so the loops
        // below add neither cards nor rows, and the add button still appears.
        if (shown.empty()) list.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 24),
                                                       .child = tk::Text(l.workEmpty(), {.textAlign = tk::TextAlign::center, .key = QStringLiteral("work-empty")})}));
        if (car->usageCountry == u"IQ") list.push_back(tk::Text(l.workTaxiNote(), {.style = text.bodySmall, .key = QStringLiteral("work-taxi-note")}));
        // Each currency is kept once, in the order it first appears, and the cards follow that
        // order: days in USD, IQD and USD give a USD card and then an IQD card. Amounts in
        // different currencies are not added together.
        QStringList currencies;
        for (const WorkDay& d : shown)
            if (!currencies.contains(d.currency)) currencies << d.currency;
        // What a km costs in each currency, worked out off the window's thread
        // over a long log: the page shows it is loading until that is in.
        const OwnerLogOps::WorkFigures* figures = app.ownerLog().workFigures(car->id, app.ownerLog().odometerKm(car->id), profile, currencies);
        // A null pointer means the costs are still being worked out. The whole body gives way to
        // the loading block, so no card shows a net figure that would change once fuel and wear
        // arrive.
        if (!figures) return tk::Scaffold({.appBar = appBar, .body = loadingBlock(QStringLiteral("carlog-loading"))});
        for (const QString& currency : currencies) {
            // A currency may have no running costs of its own. Both costs are then passed on as
            // empty, not as zero, so that the summary can tell an unknown cost from a free one.
            const OwnerLogOps::WorkFigures::PerCurrency* perKm = figures->of(currency);
            const std::optional<WorkSummary> sum = workSummary(shown, currency, perKm ? perKm->energyPerKm : std::nullopt,
                                                               perKm ? perKm->servicePerKm : std::nullopt);
            // No summary for a currency means no card for it; its days are still listed below.
            if (sum) list.push_back(summaryCard(ctx, currency, *sum));
        }
        // The tap handlers run after this build has returned, when the local car and the build
        // context are gone, so they hold a context reference and a copy of the id.
        const tk::ContextRef ref = ctx.ref();
        const QString vehicleId = car->id;
        for (const WorkDay& d : shown) {
            // Each figure joins the line when the day has it, so a day with income alone shows an
            // empty line and no stray separators.
            QStringList under;
            if (d.app) under << *d.app;
            if (const auto km = d.km()) under << l.unitKm(fmtNumberIn(lang, *km));
            if (d.hours) under << l.workHours(fmtPlain(d.hours->toDouble()));
            // The currency is added with a space when there is one, and the whole amount is later
            // isolated as left-to-right, so the number stays in front of its currency in a
            // right-to-left language too.
            QString income = fmtPlain(d.income.toDouble());
            if (!d.currency.isEmpty()) income += u' ' + d.currency;
            // The handler captures the day by value because the filtered list is local to this
            // build. Passing it on is what makes the sheet open for editing; the add button leaves
            // it out.
            list.push_back(SectionCard({.child = tk::Row({.spacing = 12,
                                                          .children = {tk::Expanded(column({tk::Text(fmtDayIn(lang, d.day), {.style = text.titleMedium}),
                                                                                            tk::Text(dotLine(under), {.style = text.bodySmall})})),
                                                                       tk::Text(ltrIsolate(income), {.style = text.titleMedium})}}),
                                        .onTap = [ref, vehicleId, d] { runWhileMounted(ref, [&] { return showWorkSheet(ref, vehicleId, d); }); },
                                        .key = QStringLiteral("work-") + d.id}));
        }
        // The bottom padding leaves room for the floating button, so that the last row can be
        // scrolled clear of it.
        return tk::Scaffold({.appBar = appBar,
                             .body = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = kFloatingButtonRoom}, .children = {column(std::move(list), 10)}}),
                             .floatingActionButton = tk::FilledButton({.onPressed = [ref, vehicleId] { runWhileMounted(ref, [&] { return showWorkSheet(ref, vehicleId); }); },
                                                                       .icon = tk::Icon(merIcon(glyph::add), {.size = 20}),
                                                                       .child = tk::Text(l.workAdd()),
                                                                       .key = QStringLiteral("work-add")})});
    }

private:
    // Builds the card for one currency: the net figure first, then the income and the costs that
    // explain it, then averages and notes about missing data. Widget keys carry the currency where
    // the same row appears in several cards.
    tk::WidgetPtr summaryCard(tk::BuildContext& ctx, const QString& currency, const WorkSummary& s) {
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString lang = L10nX::lang(ctx);
        const double net = s.net();
        // A copy of the theme's style, so that the weight and the warning colour stay within this
        // card.
        tk::TextStyle big = text.headlineSmall;
        big.fontWeight = 600;
        if (net < 0) big.color = tk::Color(kWarn);
        const auto row = [&](const QString& label, const QString& amount, const QString& key = {}) {
            return tk::Row({.spacing = 8, .children = {tk::Expanded(tk::Text(label)), tk::Text(amount, {.key = key})}});
        };
        std::vector<tk::WidgetPtr> rows{tk::Text(l.workNet(), {.style = text.bodySmall}),
                                        tk::Text(money(net, currency), {.style = big, .key = QStringLiteral("work-net-") + currency}),
                                        row(l.workIncome(), money(s.income.toDouble(), currency))};
        // The fuel and wear rows need both a known cost and some distance: with 0 km they would
        // just show a cost of nothing. An unknown fuel cost is explained by a note further down.
        if (s.fuelCost && s.km > 0) rows.push_back(row(l.costFuel(), minusBefore(money(*s.fuelCost, currency)), QStringLiteral("work-fuel-") + currency));
        if (s.wearCost && s.km > 0) rows.push_back(row(l.workWear(), minusBefore(money(*s.wearCost, currency)), QStringLiteral("work-wear-") + currency));
        if (s.spent.toDouble() > 0) rows.push_back(row(l.workSpent(), minusBefore(money(s.spent.toDouble(), currency))));
        // The day count is always there, so the line is not empty. The averages come as optionals
        // and are left out when the summary has none.
        QStringList line{l.workDays(s.days)};
        if (s.km > 0) line << l.unitKm(fmtNumberIn(lang, s.km));
        if (const auto k = s.perKm()) line << l.workPerKm(money(*k, currency));
        if (const auto h = s.perHour()) line << l.workPerHour(money(*h, currency));
        rows.push_back(tk::Text(dotLine(line), {.style = text.bodySmall, .key = QStringLiteral("work-line-") + currency}));
        if (!s.fuelCost) rows.push_back(tk::Text(l.workNoFuel(), {.style = text.bodySmall, .key = QStringLiteral("work-no-fuel")}));
        // Days without a distance are counted by difference: 5 days of which 3 have km gives a
        // note about 2. At 0 the note is left out.
        if (const qint64 n = s.days - s.daysWithKm; n > 0) rows.push_back(tk::Text(l.workNoKm(n), {.style = text.bodySmall, .key = QStringLiteral("work-no-km")}));
        rows.push_back(tk::Text(l.workNote(), {.style = text.bodySmall}));
        return SectionCard({.child = column(std::move(rows)), .key = QStringLiteral("work-sum-") + currency});
    }

    // The number of days shown, today included. It must equal one of the segment values 1, 7 or
    // 30, or no segment would appear selected.
    int period_ = 7;
    UsageSlot usage_;
};

// ------------------------------------------------------------------ the sheet

class WorkSheetState : public tk::State<WorkSheet> {
public:
    // Fills the controllers once, before the first build, so that later rebuilds do not overwrite
    // what the user has typed. For a new day the fields stay blank and the currency keeps its
    // default.
    void initState() override {
        const auto& e = widget().args.existing;
        LogFacade& app = AppScope::read<LogFacade>(context());
        if (e) {
            income_->setText(formText(e->income));
            start_->setText(formText(e->startKm));
            end_->setText(formText(e->endKm));
            hours_->setText(formText(e->hours));
            spent_->setText(formText(e->spent));
            app_->setText(e->app.value_or(QString()));
            currency_ = e->currency;
        }
        // A new day starts on today, and so does an entry whose stored day cannot be parsed; the
        // date button then shows a valid date in each case.
        std::optional<rt::LocalDate> d = e ? rt::parseDay(e->day) : std::nullopt;
        day_ = d ? QDate(d->year, d->month, d->day) : today(app);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const AppLocalizations& l = L10nX::l(ctx);
        // Two currencies are always offered. An entry stored in a third one adds its own chip, so
        // editing such a day shows its currency as selected and keeps it on save.
        QStringList codes{QStringLiteral("IQD"), QStringLiteral("USD")};
        if (!codes.contains(currency_)) codes << currency_;
        std::vector<tk::WidgetPtr> chips;
        // The flag passed to the handler is ignored: tapping the chip that is already selected
        // selects it again, so the entry cannot end up without a choice.
        for (const QString& c : codes)
            chips.push_back(tk::ChoiceChip({.label = c,
                                            .selected = c == currency_,
                                            .onSelected = [this, c](bool) { setState([&] { currency_ = c; }); },
                                            .key = QStringLiteral("work-currency-") + c}));
        std::vector<tk::WidgetPtr> actions;
        // The delete button exists for a stored entry alone, and remove() relies on that when it
        // reads the entry without a check.
        if (widget().args.existing)
            actions.push_back(tk::TextButton({.onPressed = [this] { remove(); },
                                              .icon = tk::Icon(merIcon(glyph::delete_), {.size = 18}),
                                              .child = tk::Text(l.delete_()),
                                              .key = QStringLiteral("work-delete")}));
        // The spacer pushes the save button to the far end, whether or not the delete button
        // stands before it.
        actions.push_back(tk::Spacer());
        actions.push_back(tk::FilledButton({.onPressed = [this] { save(); }, .child = tk::Text(l.expSave()), .key = QStringLiteral("work-save")}));
        return tk::SingleChildScrollView(
            {.padding = tk::EdgeInsets{.left = 20, .right = 20, .bottom = 20},
             .child = column({NumberField({.controller = income_, .label = l.workIncome(), .money = true, .errorText = incomeError_, .key = QStringLiteral("work-income")}),
                              tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}),
                              tk::Row({.spacing = 12,
                                       .children = {tk::Expanded(NumberField({.controller = start_, .label = l.workStart(), .key = QStringLiteral("work-start")})),
                                                    tk::Expanded(NumberField({.controller = end_, .label = l.workEnd(), .errorText = kmError_, .key = QStringLiteral("work-end")}))}}),
                              tk::Row({.spacing = 12,
                                       .children = {tk::Expanded(NumberField({.controller = hours_, .label = l.workHoursField(), .decimal = true, .key = QStringLiteral("work-hours")})),
                                                    tk::Expanded(NumberField({.controller = spent_, .label = l.workSpent(), .money = true, .key = QStringLiteral("work-spent")}))}}),
                              tk::TextField({.controller = app_, .decoration = {.labelText = l.workApp()}, .maxLength = 30, .key = QStringLiteral("work-app")}),
                              tk::OutlinedButton({.onPressed = [this] { run(pickDay()); },
                                                  .icon = tk::Icon(merIcon(glyph::date_range), {.size = 18}),
                                                  .child = tk::Text(fmtCalendarDay(L10nX::lang(ctx), {day_.year(), day_.month(), day_.day()})),
                                                  .key = QStringLiteral("work-day")}),
                              tk::Row({.spacing = 8, .children = std::move(actions)})},
                             12)});
    }

private:
    // Today by the app's own clock, in local time, so the sheet and the page's period filter agree
    // on where a day begins.
    static QDate today(LogFacade& app) {
        const rt::LocalDate t = rt::localDate(app.clock().now());
        return QDate(t.year, t.month, t.day);
    }

    rt::Task<void> pickDay() {
        // The range is worked out anew each time the picker opens, from the day now chosen, so it
        // follows a day picked earlier in the same sheet.
        const WorkDayRange range = workDayRange(day_, today(AppScope::read<LogFacade>(context())));
        auto ask = tk::showDatePicker(context(), tk::DatePickerArgs{.initialDate = range.initial, .firstDate = range.first, .lastDate = range.last});
        const std::optional<QDate> picked = co_await std::move(ask);
        // Closing the picker without a choice gives an empty result and leaves the day as it was.
        if (!picked) co_return;
        setState([&] { day_ = *picked; });
    }

    // Checks the fields, builds a complete entry from them and closes the sheet. If a check fails,
    // the sheet stays open with the typed text and the messages, and nothing is written.
    void save() {
        const AppLocalizations& l = L10nX::l(context());
        const std::optional<double> income = numOf(income_->text().trimmed());
        // Both readings are optional and are checked below only when both are present.
        const std::optional<qint64> start = intOf(*start_), end = intOf(*end_);
        setState([&] {
            // Each save attempt sets both messages anew, so one left by an earlier attempt goes
            // away once its field is right. An end equal to the start passes; a start of 500 with
            // an end of 400 does not.
            incomeError_ = income ? std::nullopt : std::optional<QString>(l.validationRequired());
            kmError_ = start && end && *end < *start ? std::optional<QString>(l.workKmBad()) : std::nullopt;
        });
        if (incomeError_ || kmError_) return;
        const auto& e = widget().args.existing;
        WorkDay d;
        // An edited day keeps its id, so that it is saved as the same entry; a new id would leave
        // the old day in the log beside the new one.
        d.id = e ? e->id : newUuid();
        // Year, month and day are padded with zeros to four, two and two digits, so month 3 and
        // day 7 are written 03 and 07. workShownDays() has to parse this text again and skips a
        // day it cannot read.
        d.day = QStringLiteral("%1-%2-%3").arg(day_.year(), 4, 10, QChar(u'0')).arg(day_.month(), 2, 10, QChar(u'0')).arg(day_.day(), 2, 10, QChar(u'0'));
        // A whole income is stored as an integer, so 50000.0 is saved as 50000 and 12.5 stays a
        // real number. The limit is the one formText() uses for showing it.
        d.income = *income == std::floor(*income) && std::fabs(*income) < 9e15 ? Num(qint64(*income)) : Num(*income);
        d.currency = currency_;
        d.startKm = start;
        d.endKm = end;
        // The same rule for the optional figures; an empty one stays empty and is not stored as 0.
        const auto num = [](const std::optional<double>& v) -> std::optional<Num> {
            if (!v) return std::nullopt;
            return *v == std::floor(*v) && std::fabs(*v) < 9e15 ? Num(qint64(*v)) : Num(*v);
        };
        d.hours = num(numOf(*hours_));
        d.spent = num(numOf(*spent_));
        const QString appName = app_->text().trimmed();
        if (!appName.isEmpty()) d.app = appName;
        // The sheet has no field for the note, and the entry is built from scratch, so the stored
        // note must be carried over or an edit would drop it.
        if (e) d.note = e->note;
        LogFacade& app = AppScope::read<LogFacade>(context());
        const QString vehicleId = widget().args.vehicleId;
        // The car book owns the write: it runs on after the sheet has gone.
        run(app.saveEntry(vehicleId, QStringLiteral("workday"), d.toData(), d.id));
        // Closing comes last, because the lines above still read the widget and the context.
        tk::Navigator::pop(context());
    }

    void remove() {
        LogFacade& app = AppScope::read<LogFacade>(context());
        const QString vehicleId = widget().args.vehicleId;
        const QString id = widget().args.existing->id;
        run(app.deleteEntry(vehicleId, id));
        tk::Navigator::pop(context());
    }

    // The controllers belong to the state and are shared with the fields, so the typed text lives
    // through each rebuild, for example after a currency chip is tapped.
    std::shared_ptr<tk::TextEditingController> income_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> start_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> end_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> hours_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> spent_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> app_ = std::make_shared<tk::TextEditingController>();
    QString currency_ = QStringLiteral("IQD");
    QDate day_;
    // The messages under the income and the end reading; empty means no error. save() sets them,
    // so typing alone does not clear them.
    std::optional<QString> incomeError_, kmError_;
};

}  // namespace work_log_detail

std::vector<WorkDay> workShownDays(const std::vector<WorkDay>& days, int periodDays, rt::Instant now) {
    // Today and the n - 1 calendar days before it, whatever their length in hours.
    const rt::LocalDate from = rt::addDays(rt::localDate(now), -(periodDays - 1));
    std::vector<WorkDay> out;
    for (const WorkDay& d : days) {
        // A day whose text cannot be parsed is left out, both from the rows and from the sums
        // built on this list.
        const std::optional<rt::LocalDate> day = rt::parseDay(d.day);
        if (day && *day >= from) out.push_back(d);
    }
    return out;
}

WorkDayRange workDayRange(QDate day, QDate today) {
    WorkDayRange r{.first = QDate(day.year() - 3, 1, 1), .initial = day, .last = today};
    // A day dated after today (typed on another device, or a clock that was
    // wrong) must not open the picker outside its own range.
    if (r.first > r.last) r.first = QDate(today.year() - 3, 1, 1);
    // std::clamp needs the lower bound not to exceed the upper one, which the line above ensures.
    // A later day shows as today in the picker, but the sheet's own day changes only when the user
    // picks one.
    r.initial = std::clamp(day, r.first, r.last);
    return r;
}

std::unique_ptr<tk::StateBase> WorkScreen::createState() const { return std::make_unique<work_log_detail::WorkState>(); }
std::unique_ptr<tk::StateBase> WorkSheet::createState() const { return std::make_unique<work_log_detail::WorkSheetState>(); }

// The id and the entry are taken by value, because the coroutine outlives the call that started
// it; the builder copies them again, since the sheet may be built more than once.
rt::Task<void> showWorkSheet(tk::ContextRef context, QString vehicleId, std::optional<WorkDay> existing) {
    // The reference may have lost its widget by now; the task then ends without opening a sheet.
    if (!context) co_return;
    auto sheet = tk::showModalBottomSheet<tk::NoResult>(
        *context,
        [vehicleId, existing](tk::BuildContext&) -> tk::WidgetPtr {
            return std::make_shared<WorkSheet>(WorkSheetArgs{.vehicleId = vehicleId, .existing = existing});
        },
        tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("WorkSheet")});
    co_await std::move(sheet);
}

}  // namespace mer
