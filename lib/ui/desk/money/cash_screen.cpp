/*
 * Draws the till of one day and runs the actions on it: voiding a movement, closing the day,
 * writing an entry and moving to another day. The state keeps the day asked for apart from the day
 * last received, and loading sends the first to fill the second. Voiding, closing and writing each
 * bring back a whole day that replaces the one on view, so account figures, closings and rows come
 * from the same answer. Changing the day sets or clears the asked day first and then loads.
 */
#include "lib/ui/desk/money/cash_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/base/typed_number.h"
#include "lib/core/base/exact_money.h"
#include "lib/core/desk/office_calls.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/desk/money/money_labels.h"
#include "lib/ui/desk/money/past_days_screen.h"
#include "lib/ui/desk/money/till_entry_sheet.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/look.h"
#include "runtime/clock.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>
#include <vector>

namespace mer {
namespace cash_screen_impl {

// Stands between the parts of a label or of a movement's text lines.
const QString kSep = QStringLiteral(" · ");

// Loads supplies busy and the run, start and tried helpers; this class adds load() and the work of
// each action.
class CashState : public Loads<CashScreen> {
public:
    // day_ is replaced only after the answer has arrived. If the call throws, the setState line is
    // not reached and the earlier day stays held.
    rt::Task<void> load(RunContext run) override {
        const Office office = officeOf(context());
        TillDay day = co_await office.till(run, asked_);
        setState([&] { day_ = std::move(day); });
    }

    void didChangeDependencies() override {
        // The facade is read without listening, since only its usage meter is wanted here. The
        // hook can run more than once for a state, and the same usage_ slot is handed over each
        // time.
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("desk.cash"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // While work is running the day picker gets an empty callback, whereas the list of past
        // days keeps its own.
        std::vector<tk::WidgetPtr> actions{
            tk::IconButton({.icon = tk::Icon(merIcon(glyph::calendar_today)),
                            .onPressed = busy ? tk::VoidCallback{} : [this] { run(pickDay()); },
                            .tooltip = l.doPickDay(),
                            .key = "cash-day"}),
            tk::IconButton({.icon = tk::Icon(merIcon(glyph::history)),
                            .onPressed = [this] { run(pastDays()); },
                            .tooltip = l.doPastDays(),
                            .key = "cash-days"}),
        };
        // The button stays null until a day is held, because write() passes that day to the entry
        // sheet. The same null test tells body() whether a button is present.
        tk::WidgetPtr fab;
        if (day_)
            fab = tk::FilledButton({.onPressed = busy ? tk::VoidCallback{} : [this] { run(write()); },
                                    .icon = tk::Icon(merIcon(glyph::add)),
                                    .child = tk::Text(l.doWriteMoney()),
                                    .key = "cash-write"});
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.doCash()), .actions = std::move(actions)}),
                             .body = body([this] { return rows(); }, day_.has_value(), fab != nullptr),
                             .floatingActionButton = fab});
    }

private:
    // Needs day_ to be set, as it is dereferenced without a test; build() passes day_.has_value()
    // to body() next to the callback that leads here.
    std::vector<tk::WidgetPtr> rows() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const TillDay& d = *day_;
        std::vector<tk::WidgetPtr> list;

        std::vector<tk::WidgetPtr> head{tk::Expanded({.child = tk::Text(fmtDay(ctx, d.day), {.style = theme.textTheme.titleLarge})})};
        // The way back appears only when another day is on view.
        if (!d.isToday)
            head.push_back(tk::TextButton({.onPressed = [this] { backToday(); }, .child = tk::Text(l.doBackToday()), .key = "cash-today"}));
        list.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(head)}));

        // The key joins account and currency, so one account held in two currencies still gives
        // two distinct tiles.
        for (const TillAccount& a : d.accounts) {
            QString label = accountLabel(l, a.account);
            // Dinar is the unmarked currency: an IQD account shows its label alone, a USD one has
            // " · USD" after it.
            if (a.currency != u"IQD") label += kSep + ltrIsolate(a.currency);
            list.push_back(FigureTile({.label = label,
                                       .figure = fmtSum(a.now, a.currency),
                                       .below = l.doBeforeDay(fmtSum(a.before, a.currency)),
                                       .key = QStringLiteral("cash-acc-") + a.account + u'-' + a.currency}));
        }

        for (const TillClosing& c : d.closings) {
            // The three sums are shown as received, with nothing recomputed here. A difference
            // below zero takes the error colour; zero and above take the accent, so an exact count
            // is not shown as an error.
            std::vector<tk::WidgetPtr> col{
                tk::Text(l.doClosedDay(ltrIsolate(c.currency)), {.style = theme.textTheme.titleMedium}),
                SumLine({.label = l.doExpected(), .amount = fmtSum(c.expected, c.currency)}),
                SumLine({.label = l.doCounted(), .amount = fmtSum(c.counted, c.currency)}),
                SumLine({.label = l.doDifference(),
                         .amount = fmtSum(c.difference, c.currency),
                         .color = c.difference < 0 ? theme.colorScheme.error : look.accent(),
                         .strong = true,
                         .key = QStringLiteral("cash-diff-") + c.currency}),
            };
            if (c.note) col.push_back(tk::Text(autoIsolate(*c.note), {.style = theme.textTheme.bodySmall}));
            list.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                             .mainAxisSize = tk::MainAxisSize::min,
                                                             .spacing = 4,
                                                             .children = std::move(col)}),
                                        .key = QStringLiteral("cash-closed-") + c.currency}));
        }

        // The closing form belongs to today alone; an earlier day shows just the closings it
        // already has.
        if (d.isToday) list.push_back(closeCard());

        list.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 12, .bottom = 4},
                                    .child = tk::Text(l.doMoves(), {.style = theme.textTheme.titleMedium})}));
        if (d.rows.empty()) list.push_back(tk::Text(l.doNoMoves(), {.style = theme.textTheme.bodyMedium, .key = "cash-none"}));
        // The right to void is given for the whole day, while row() also looks at whether the
        // single movement is already voided.
        for (const TillRow& r : d.rows) list.push_back(row(r, d.mayVoid));
        // Leaves empty room below the last movement, where the floating button would otherwise lie
        // over it.
        list.push_back(tk::SizedBox({.height = 72}));
        return list;
    }

    // The count and the currency live in the state and not in the card, so a rebuild in the middle
    // of typing does not lose them.
    tk::WidgetPtr closeCard() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::DropdownItem<QString>> currencies{{QStringLiteral("IQD"), QStringLiteral("IQD")},
                                                          {QStringLiteral("USD"), QStringLiteral("USD")}};
        return SectionCard(
            {.child = tk::Column(
                 {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                  .mainAxisSize = tk::MainAxisSize::min,
                  .spacing = 8,
                  .children = {tk::Text(l.doCloseDay(), {.style = theme.textTheme.titleMedium}),
                               tk::Text(l.doCloseHint(), {.style = theme.textTheme.bodySmall}),
                               tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                        .spacing = 12,
                                        .children = {tk::Expanded({.child = NumberField({.controller = counted_,
                                                                                         .label = l.doCounted(),
                                                                                         .money = true,
                                                                                         .key = "cash-counted"})}),
                                                     tk::SizedBox({.width = 140,
                                                                   .child = tk::DropdownField<QString>(
                                                                       {.items = std::move(currencies),
                                                                        .value = closeCurrency_,
                                                                        .onChanged =
                                                                            [this](const QString& c) {
                                                                                setState([&] {
                                                                                    // An empty choice becomes IQD, so close() has a
                                                                                    // currency to send whatever the dropdown reports.
                                                                                    closeCurrency_ = c.isEmpty() ? QStringLiteral("IQD") : c;
                                                                                });
                                                                            },
                                                                        .key = "cash-close-cur"})})}}),
                               tk::Align({.alignment = tk::Alignment::centerStart(),
                                          .child = tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback{} : [this] { close(); },
                                                                       .child = tk::Text(l.doCloseDay()),
                                                                       .key = "cash-close"})})}}),
             .key = "cash-close-card"});
    }

    // A voided movement stays in the list, struck through and faded to 0.6, and loses its void
    // button.
    tk::WidgetPtr row(const TillRow& r, bool mayVoid) {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        // True means money coming in: the amount then takes the accent colour, otherwise the error
        // colour, and fmtSigned is told the direction as well.
        const bool in = r.way;

        QStringList first{autoIsolate(payKindLabel(l, r.kind))};
        // Absent parts are left out before joining, so no doubled separator appears: a movement
        // with just a kind and a contact reads as those two with one dot between.
        if (r.category) first << autoIsolate(expenseLabel(l, *r.category));
        if (r.docNo) first << ltrIsolate(*r.docNo);
        if (r.contact) first << autoIsolate(*r.contact);
        if (r.member) first << autoIsolate(*r.member);
        QStringList second;
        // The time may be empty and is then skipped, but the account is added regardless, so this
        // line is never blank.
        if (!r.time.isEmpty()) second << ltrIsolate(r.time);
        second << accountLabel(l, r.account);
        if (r.voided) second << l.doVoided();

        std::vector<tk::WidgetPtr> col{
            tk::Text(first.join(kSep), {.style = theme.textTheme.titleSmall.merge({.strikeOut = r.voided})}),
            tk::Text(second.join(kSep), {.style = theme.textTheme.bodySmall}),
        };
        if (r.note) col.push_back(tk::Text(autoIsolate(*r.note), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));

        std::vector<tk::WidgetPtr> line{
            tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                               .mainAxisSize = tk::MainAxisSize::min,
                                               .spacing = 2,
                                               .children = std::move(col)})}),
            tk::Text(fmtSigned(r.currency, in, r.amount),
                     {.style = theme.textTheme.titleSmall.merge(
                          {.color = in ? look.accent() : theme.colorScheme.error, .strikeOut = r.voided}),
                      .key = QStringLiteral("cash-amount-") + QString::number(r.id)}),
        };
        if (mayVoid && !r.voided) {
            // The id is copied because the callback outlives this call, and r refers into day_,
            // which the next answer replaces.
            const qint64 id = r.id;
            line.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::block)),
                                           .onPressed = busy ? tk::VoidCallback{} : [this, id] { run(strike(id)); },
                                           .tooltip = l.doVoid(),
                                           .key = QStringLiteral("cash-void-") + QString::number(id)}));
        } else {
            // A narrow gap takes the button's place, so the amount does not sit against the card's
            // edge.
            line.push_back(tk::SizedBox({.width = 8}));
        }
        return tk::Opacity({.opacity = r.voided ? 0.6 : 1.0,
                            .child = SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                                                    .spacing = 8,
                                                                    .children = std::move(line)}),
                                                  .key = QStringLiteral("cash-row-") + QString::number(r.id)})});
    }

    // ---- actions

    rt::Task<void> strike(qint64 id) {
        const auto& l = L10nX::l(context());
        const bool sure = co_await confirmDialog(context(), l.doVoid(), l.doVoidSure());
        // A refusal ends here, before anything is sent.
        if (!sure) co_return;
        auto done = tried([this, id](RunContext r) { return voidWork(r, id); }, true);
        co_await std::move(done);
    }

    rt::Task<void> voidWork(RunContext run, qint64 id) {
        const Office office = officeOf(context());
        TillDay day = co_await office.voidEntry(run, id);
        // The answer to a void is the day itself, so no second load is needed, and the struck row
        // and the account figures change in the same rebuild.
        setState([&] { day_ = std::move(day); });
    }

    void close() {
        // The count as the one amount rule reads it (it may be 0).
        const QString cleaned = typedAmountText(counted_->text()).value_or(QString());
        // Text that typedAmountText turns down has become an empty string and stops here with a
        // message, before any call; the field keeps what was typed. A count of 0 is not empty and
        // goes on.
        if (cleaned.isEmpty()) {
            showSnack(context(), L10nX::l(context()).doNeedAmount());
            return;
        }
        const QString currency = closeCurrency_;
        // The amount and the currency are captured by value, so changing the field or the dropdown
        // while the call runs does not alter what is sent.
        start([this, cleaned, currency](RunContext r) { return closeWork(r, cleaned, currency); }, true);
    }

    rt::Task<void> closeWork(RunContext run, QString counted, QString currency) {
        const Office office = officeOf(context());
        TillDay day = co_await office.closeDay(run, counted, currency);
        setState([&] {
            day_ = std::move(day);
            // The field is cleared only once the closing has succeeded; after a failure the typed
            // count is still there for another try.
            counted_->clear();
        });
    }

    rt::Task<void> write() {
        // The button exists only with a day held, yet the test is kept here because the next line
        // dereferences day_.
        if (!day_) co_return;
        std::optional<TillDay> saved = co_await openTillEntry(context(), *day_);
        // No value means the sheet gave back no saved day, and everything on view stays as it was.
        if (!saved) co_return;
        setState([&] {
            day_ = std::move(*saved);
            // The asked day is dropped together with taking the saved one. Otherwise a later load
            // would go back to the day picked before the entry was written.
            asked_.reset();
        });
    }

    void backToday() {
        // This must come before the load, which reads asked_ when it makes its call; left set, it
        // would fetch the same earlier day again.
        asked_.reset();
        start(loadWork(), true);
    }

    rt::Task<void> pastDays() {
        auto shown = tk::Navigator::push<QString>(context(), tk::pageRoute<QString>(PastDaysScreen(), QStringLiteral("PastDaysScreen")));
        std::optional<QString> day = co_await std::move(shown);
        // Returning without choosing a day leaves both the asked day and the view alone.
        if (!day) co_return;
        // The value stays set even if the load fails, so the next load asks for this day again,
        // while day_ still holds the one on view until an answer comes.
        asked_ = *day;
        co_await tried(loadWork(), true);
    }

    rt::Task<void> pickDay() {
        // Today comes from the controller's clock, so the picker's limits follow the same time
        // source as the rest of the app's controller.
        const rt::LocalDate now = rt::localDate(AppScope::read<GarageFacade>(context()).clock().now());
        const QDate today(now.year, now.month, now.day);
        QDate initial = day_ ? QDate::fromString(day_->day, Qt::ISODate) : today;
        // A day text that does not parse, or one later than today, would be no usable starting
        // point, so the picker opens on today instead.
        if (!initial.isValid() || initial > today) initial = today;
        // The range runs from 1 January five years back up to today: on 15 June 2025 it is 1
        // January 2020 to 15 June 2025, and no future day can be picked.
        tk::DatePickerArgs args{.initialDate = initial, .firstDate = QDate(today.year() - 5, 1, 1), .lastDate = today};
        std::optional<QDate> picked = co_await tk::showDatePicker(context(), args);
        if (!picked) co_return;
        // The day is sent as ISO text such as "2025-03-09", the same form in which this method
        // parses the day on view.
        asked_ = picked->toString(Qt::ISODate);
        co_await tried(loadWork(), true);
    }

    // The day to load, as ISO text from the picker or the day returned by the past days screen;
    // unset, no particular day is named. It can differ from day_->day while a load is under way.
    std::optional<QString> asked_;
    // The last day received, empty until the first answer; rows() and write() depend on it.
    std::optional<TillDay> day_;
    std::shared_ptr<tk::TextEditingController> counted_ = std::make_shared<tk::TextEditingController>();
    QString closeCurrency_ = QStringLiteral("IQD");
    UsageSlot usage_;
};

}  // namespace cash_screen_impl

std::unique_ptr<tk::StateBase> CashScreen::createState() const { return std::make_unique<cash_screen_impl::CashState>(); }

}  // namespace mer
