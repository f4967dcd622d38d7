/*
 * Lists the current car's traffic fines with what each one costs now, and lets the user add, edit,
 * delete or pay them. At each build the page reads the fines from the car book, works out their
 * state with fineState() at one shared instant, then sorts, totals and draws them. The sheet and
 * the paid dialog return no fine to the page: they write to the log under the fine's id, and the
 * page picks the change up from the car book. Marking a fine paid can also record an expense. The
 * car book has to be loaded before the list is read, so the page shows a loading body until then.
 */
#include "lib/ui/papers/fines_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/warranty.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/papers/paper_pieces.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>
#include <QTime>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

namespace mer {
namespace fines_page {

// The host for ainIraqUri(), created at the first call. Returning a reference lets
// setAppStoreHost() overwrite it for all later links.
QString& storeHost() {
    static QString host = QStringLiteral("apps.mervane.app");
    return host;
}

// A fine with its state at the last build.
struct Shown {
    // The record as the car book gave it. Edits start from this and not from the computed state.
    Fine fine;
    // Computed once per build. The sorting, the total and the card share it, so they cannot
    // disagree about whether a fine is paid or what is due.
    FineState state;
};

// Unpaid first; paid ones newest first; unpaid ones by their next deadline,
// none counting as the year 2100.
std::vector<Shown> ordered(std::vector<Shown> list) {
    // Stands in for a missing deadline, so an unpaid fine without one sorts behind those that run
    // out sooner but still ahead of the paid ones.
    static const rt::Instant far = rt::utcTime(2100, 1, 1);
    // The sort is stable, so fines that compare equal keep the car book's order. Take a paid fine,
    // an unpaid one without a deadline and an unpaid one due tomorrow: they come out as due
    // tomorrow, no deadline, paid.
    std::stable_sort(list.begin(), list.end(), [](const Shown& a, const Shown& b) {
        const bool paidA = a.state.state == u"paid", paidB = b.state.state == u"paid";
        if (paidA != paidB) return !paidA;
        // Newest goes by the start time in the fine, not by the day it was paid. The operands are
        // swapped to get descending order.
        if (paidA) return b.fine.from < a.fine.from;
        return a.state.until.value_or(far) < b.state.until.value_or(far);
    });
    return list;
}

// Gives the three unpaid stages a fixed colour in light and dark themes alike. Any other stage,
// such as paid, takes the caller's normal colour.
tk::Color stageColour(const QString& stage, tk::Color normal) {
    if (stage == u"discount") return tk::Color(0xFF2E9E5B);
    if (stage == u"full") return tk::Color(0xFFB7791F);
    if (stage == u"doubled") return tk::Color(0xFFC2410C);
    return normal;
}

// ------------------------------------------------------------------ the page

class FinesState : public tk::State<FinesScreen> {
public:
    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.fines"));
    }

    // Runs in a fixed order: vehicle, loading check, states, sorting, totals, then widgets. Each
    // early return keeps the title bar, so the page never appears without its heading.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto title = tk::AppBar({.title = tk::Text(l.finesTitle())});
        const std::optional<Vehicle> vehicle = app.currentVehicle();
        // Everything below dereferences the vehicle, so without one the page ends here with an
        // empty body.
        if (!vehicle) return tk::Scaffold({.appBar = title, .body = tk::SizedBox({})});
        // A non-null widget means the book part of the log is not ready yet. Going on regardless
        // could show the empty note for a car that does have fines.
        if (tk::WidgetPtr loading = carLogLoading(app, vehicle->id, {CarLogPart::book}))
            return tk::Scaffold({.appBar = title, .body = std::move(loading)});

        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        // One instant serves the whole build. Reading the clock per fine could put two fines with
        // the same deadline into different stages.
        const rt::Instant now = app.clock().now();
        const FineRules& rules = AppScope::of<DiagnosisFacade>(ctx).guide().fines;
        std::vector<Shown> list;
        for (Fine& f : app.carBook().fines(vehicle->id)) {
            // The state has to be computed before the next line, which moves the fine away.
            const FineState s = fineState(f, rules, now);
            list.push_back({std::move(f), s});
        }
        list = ordered(std::move(list));

        // One sum per currency, with no conversion between them. A vector keeps the currencies in
        // the order the sorted list first meets them, so the currency of the most pressing fine
        // leads.
        std::vector<std::pair<QString, double>> totals;
        for (const Shown& s : list) {
            if (s.state.state == u"paid") continue;
            auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == s.fine.currency; });
            // Adds the amount due now, not the amount entered, so discounts and doubling count.
            // Unpaid fines with 50000 IQD, 100 USD and 25000 IQD due give two lines: 75000 IQD and
            // 100 USD.
            if (it == totals.end()) totals.emplace_back(s.fine.currency, s.state.due);
            else it->second += s.state.due;
        }

        std::vector<tk::WidgetPtr> items;
        // No totals means that nothing is unpaid, and the card is left out instead of showing a
        // zero.
        if (!totals.empty()) {
            std::vector<tk::WidgetPtr> lines{tk::Text(l.fineUnpaidTotal(), {.style = text.bodySmall})};
            tk::TextStyle big = text.headlineSmall;
            big.fontWeight = 600;
            for (const auto& [currency, sum] : totals)
                lines.push_back(tk::Text(fmtMoney(sum, currency), {.style = big, .key = QStringLiteral("fines-total-") + currency}));
            items.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                              .mainAxisSize = tk::MainAxisSize::min,
                                                              .spacing = 4,
                                                              .children = std::move(lines)}),
                                         .key = QStringLiteral("fines-total")}));
        }
        if (list.empty()) items.push_back(EmptyState({.icon = merIcon(glyph::report_problem), .message = l.finesEmpty(), .key = QStringLiteral("fines-empty")}));
        for (const Shown& s : list) items.push_back(fineCard(ctx, vehicle->id, s, now, rules));

        const tk::ContextRef ref = ctx.ref();
        items.push_back(tk::OutlinedButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return openLink(*ref, ainIraqUri()); }); },
                                            .child = tk::Text(l.fineOpenAin()),
                                            .key = QStringLiteral("fine-ain")}));
        // The explanation of deadlines and percentages appears only when the rules are switched
        // on. The day they were checked may be missing and then shows as the usual no-value text.
        if (rules.enabled)
            items.push_back(tk::Text(l.fineRulesNote(rules.checkedOn ? fmtDay(ctx, rules.checkedOn) : noValueText(),
                                                     QString::number(rules.doubleAfterDays), QString::number(rules.discountHours),
                                                     QString::number(rules.discountPercent)),
                                     {.style = text.bodySmall, .key = QStringLiteral("fine-rules")}));
        items.push_back(tk::Text(l.fineNoLookup(), {.style = text.bodySmall}));
        items.push_back(tk::Text(l.notGovernment(), {.style = text.bodySmall, .key = QStringLiteral("fine-notgov")}));

        // The extra room at the bottom lets the last note scroll clear of the floating add button.
        return tk::Scaffold(
            {.appBar = title,
             .body = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = kFloatingButtonRoom},
                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 10,
                                                            .children = std::move(items)})}}),
             .floatingActionButton = tk::FilledButton({.onPressed = [ref, id = vehicle->id] { runWhileMounted(ref, [&] { return showFineSheet(ref, id); }); },
                                                       .icon = tk::Icon(merIcon(glyph::add), {.size = 20}),
                                                       .child = tk::Text(l.finesAdd()),
                                                       .key = QStringLiteral("fine-add")})});
    }

private:
    // Draws one fine from its precomputed state. It takes the build's instant as a parameter so
    // that the time left is counted from the same moment as the stage itself.
    tk::WidgetPtr fineCard(tk::BuildContext& ctx, const QString& vehicleId, const Shown& s, rt::Instant now, const FineRules& rules) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const Fine& f = s.fine;
        const bool paid = s.state.state == u"paid";
        // The day is always there, while place and person join only when set. A fine with a place
        // but no person reads as day, dot, place, with no stray separator.
        QStringList under{fmtDay(ctx, rt::localDay(f.from))};
        if (f.place) under << *f.place;
        if (f.who) under << *f.who;

        QString stage;
        // Relies on fineState() filling discountEnds whenever it reports a discount, since the
        // value is dereferenced without a test. The full stage does test doublesAt, because a fine
        // may have no doubling time; it then gets the text without a countdown.
        if (s.state.state == u"discount")
            stage = l.fineDiscountLeft(QString::number(rules.discountPercent), fmtSpan(ctx, *s.state.discountEnds - now));
        else if (s.state.state == u"full")
            stage = s.state.doublesAt ? l.fineFullLeft(fmtSpan(ctx, *s.state.doublesAt - now)) : l.fineFull();
        else if (s.state.state == u"doubled")
            stage = l.fineDoubled();
        else
            stage = l.finePaid();
        tk::TextStyle stageStyle = text.bodyMedium;
        stageStyle.color = stageColour(s.state.state, theme.colorScheme.onSurface);

        std::vector<tk::WidgetPtr> rows{
            tk::Row({.spacing = 12,
                     .children = {LeadingTile({.icon = merIcon(paid ? glyph::done : glyph::report_problem), .size = 40}),
                                  tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                           .mainAxisSize = tk::MainAxisSize::min,
                                                           .spacing = 2,
                                                           .children = {tk::Text(fineLabel(l, f.what), {.style = text.titleMedium}),
                                                                        tk::Text(under.join(QStringLiteral(" · ")), {.style = text.bodySmall})}})),
                                  tk::Text(fmtMoney(s.state.due, f.currency), {.style = text.titleMedium, .key = QStringLiteral("fine-due-") + f.id})}}),
            tk::Text(stage, {.style = stageStyle, .key = QStringLiteral("fine-stage-") + s.state.state}),
        };
        const tk::ContextRef ref = ctx.ref();
        // The amount due is copied into the closure, so the dialog opens with the figure this card
        // showed, even if a deadline passes between the build and the tap.
        if (!paid)
            rows.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                      .child = tk::TextButton({.onPressed = [ref, vehicleId, f, due = s.state.due] {
                                                                   runWhileMounted(ref, [&] { return showFinePaid(ref, vehicleId, f, due); });
                                                               },
                                                               .icon = tk::Icon(merIcon(glyph::access_time), {.size = 18}),
                                                               .child = tk::Text(l.fineMarkPaid()),
                                                               .key = QStringLiteral("fine-pay-") + f.id})}));
        // A tap on the card opens the edit sheet, for paid fines too. The closure carries its own
        // copy of the fine, so a later rebuild of the list cannot leave it dangling.
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(rows)}),
                            .onTap = [ref, vehicleId, f] { runWhileMounted(ref, [&] { return showFineSheet(ref, vehicleId, f); }); },
                            .key = QStringLiteral("fine-") + f.id});
    }

    UsageSlot usage_;
};

// ----------------------------------------------------------------- the sheet

class FineSheetState : public tk::State<FineSheet> {
public:
    // Fills the form once from the existing fine, or with defaults for a new one: speed, Iraqi
    // dinars and the present moment. Later rebuilds do not come through here, so they keep what
    // the user has entered.
    void initState() override {
        const auto& e = widget().args.existing;
        // A stored reason that is not in the current list is shown as other. Speed is the default
        // for a new fine only, so an unknown reason is never mistaken for it.
        what_ = e && Fine::reasons().contains(e->what) ? e->what : (e ? QStringLiteral("other") : QStringLiteral("speed"));
        currency_ = e ? e->currency : QStringLiteral("IQD");
        if (e) amount_->setText(fmtPlainAmount(e->amount.toDouble()));
        place_->setText(e && e->place ? *e->place : QString());
        who_->setText(e && e->who ? *e->who : QString());
        from_ = e ? e->from : AppScope::read<GarageFacade>(context()).clock().now();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> kinds;
        // The flag passed by the chip is ignored: tapping the selected chip selects it again, so
        // the form cannot end up without a kind.
        for (const QString& kind : Fine::reasons())
            kinds.push_back(tk::ChoiceChip({.label = fineLabel(l, kind),
                                            .selected = what_ == kind,
                                            .onSelected = [this, kind](bool) { setState([&] { what_ = kind; }); },
                                            .key = QStringLiteral("fine-kind-") + kind}));

        std::vector<tk::WidgetPtr> actions;
        // Delete is offered only for a stored fine. remove() depends on this, because it
        // dereferences the existing fine without a test.
        if (widget().args.existing)
            actions.push_back(tk::TextButton({.onPressed = [this] { remove(); }, .child = tk::Text(l.delete_()), .key = QStringLiteral("fine-delete")}));
        actions.push_back(tk::Spacer());
        actions.push_back(tk::FilledButton({.onPressed = [this] { save(); }, .child = tk::Text(l.expSave()), .key = QStringLiteral("fine-save")}));

        return tk::SingleChildScrollView(
            {.padding = tk::EdgeInsets{.left = 20, .right = 20, .bottom = 20},
             .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 12,
                                  .children = {
                                      tk::Text(l.fineWhat(), {.style = text.titleSmall}),
                                      tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(kinds)}),
                                      NumberField({.controller = amount_, .label = l.fineAmount(), .money = true, .errorText = amountError_,
                                                   .key = QStringLiteral("fine-amount")}),
                                      currencyChips(currency_, [this](const QString& c) { setState([&] { currency_ = c; }); },
                                                    QStringLiteral("fine-currency-")),
                                      tk::OutlinedButton({.onPressed = [this] { run(pickFrom()); },
                                                          .child = tk::Text(l.fineFrom() + l.labelColon() + fmtDateTime(ctx, from_)),
                                                          .key = QStringLiteral("fine-from")}),
                                      tk::Text(l.fineFromHint(), {.style = text.bodySmall}),
                                      tk::TextField({.controller = place_, .decoration = {.labelText = l.finePlace()}, .maxLength = 80,
                                                     .key = QStringLiteral("fine-place")}),
                                      tk::TextField({.controller = who_, .decoration = {.labelText = l.fineWho()}, .maxLength = 60,
                                                     .key = QStringLiteral("fine-who")}),
                                      tk::Row({.spacing = 8, .children = std::move(actions)}),
                                  }})});
    }

private:
    // Whole amounts go through qint64 because QString::number() on a double switches to exponent
    // form: 1500000.0 would fill the field with 1.5e+06 instead of 1500000.
    static QString fmtPlainAmount(double v) { return v == std::floor(v) ? QString::number(qint64(v)) : QString::number(v); }

    // Turns blank input into no value, so a field holding just spaces is stored as absent and the
    // card's detail line skips it.
    static std::optional<QString> trimmed(const tk::TextEditingController& c) {
        const QString t = c.text().trimmed();
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    }

    // Checks the amount, builds the record, starts the write and closes the sheet. It does not
    // wait for the write to finish.
    void save() {
        const std::optional<double> a = numOf(*amount_);
        // Unreadable, empty, zero and negative amounts all stop here with the same message, and
        // the sheet stays open with the input intact.
        if (!a || *a <= 0) {
            setState([&] { amountError_ = L10nX::l(context()).validationRequired(); });
            return;
        }
        const auto& e = widget().args.existing;
        // Starting from a copy of the stored fine keeps the fields this form does not show, such
        // as the paid day and paid amount. Building a fresh record would turn a paid fine unpaid
        // at its next edit.
        Fine f = e ? *e : Fine{};
        // A new fine needs its id before the write below, which passes it on as the entry's id. An
        // existing one keeps its own.
        if (!e) f.id = newUuid();
        f.what = what_;
        // Whole numbers are stored as integers and others as doubles: 50000.0 becomes 50000, while
        // 12.5 stays as it is. The size test keeps the conversion well within the range of qint64,
        // since converting a larger double is undefined.
        f.amount = *a == std::floor(*a) && std::fabs(*a) < 9e15 ? Num(qint64(*a)) : Num(*a);
        f.currency = currency_;
        f.from = from_;
        f.place = trimmed(*place_);
        f.who = trimmed(*who_);
        LogFacade* log = paperLog(context());
        // The car book owns the write: it runs on after the sheet has gone.
        if (log) run(log->saveEntry(widget().args.vehicleId, QStringLiteral("fine"), f.toData(), givenEntryId(f.id)));
        tk::Navigator::pop(context());
    }

    // Needs an existing fine, which holds because the delete button is built only then. Like
    // save(), it closes the sheet without waiting for the log.
    void remove() {
        LogFacade* log = paperLog(context());
        if (log) run(log->deleteEntry(widget().args.vehicleId, widget().args.existing->id));
        tk::Navigator::pop(context());
    }

    // Asks for the day and then the time, and changes from_ only at the end. Cancelling the day
    // leaves everything as it was.
    rt::Task<void> pickFrom() {
        const rt::Instant now = AppScope::read<GarageFacade>(context()).clock().now();
        const rt::DateTimeParts at = rt::localParts(from_);
        const rt::LocalDate today = rt::localDate(now);
        // The range runs from 1 January three years back up to today, so a day in the future
        // cannot be picked. In 2030 it begins with 1 January 2027.
        const QDate first(today.year - 3, 1, 1), last(today.year, today.month, today.day);
        QDate start(at.year, at.month, at.day);
        // An existing fine may be older than the range. The clamp moves only the picker's starting
        // day into it; from_ itself stays unchanged unless a day is chosen.
        start = std::clamp(start, first, last);
        tk::DatePickerArgs dayArgs{.initialDate = start, .firstDate = first, .lastDate = last};
        const std::optional<QDate> day = co_await tk::showDatePicker(context(), std::move(dayArgs));
        if (!day) co_return;
        tk::TimePickerArgs timeArgs{.initialTime = QTime(at.hour, at.minute)};
        const std::optional<QTime> time = co_await tk::showTimePicker(context(), std::move(timeArgs));
        // Cancelling only the time keeps the newly chosen day and combines it with the previous
        // hour and minute. A fine at 14:30 that is moved to another day stays at 14:30.
        const int hour = time ? time->hour() : at.hour;
        const int minute = time ? time->minute() : at.minute;
        // The parts are read as local time, matching localParts() above, so the shown hour
        // survives the round trip through an instant.
        setState([&] { from_ = rt::localTime(day->year(), day->month(), day->day(), hour, minute); });
    }

    // The reason's key, as used by fineLabel() and stored in the record; the translated label is
    // never stored.
    QString what_;
    QString currency_;
    // The controllers belong to the state and not to build(), so typed text survives the rebuilds
    // that a chip or a picked date causes.
    std::shared_ptr<tk::TextEditingController> amount_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> place_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> who_ = std::make_shared<tk::TextEditingController>();
    // The moment the fine counts from. It is always set, by initState() at the latest, and the
    // list reads it for the card's day and for the order of paid fines.
    rt::Instant from_{};
    // Set when save() refuses the amount; without a value the field shows no error.
    std::optional<QString> amountError_;
};

// ------------------------------------------------------------ the paid dialog

struct PaidDialogArgs {
    // Shared with showFinePaid(), which reads the text after the dialog has closed. The dialog's
    // result says only yes or no.
    std::shared_ptr<tk::TextEditingController> amount;
    // Shared in the same way, so the tick is still readable once the dialog's state is gone.
    std::shared_ptr<bool> addCost;
    tk::Key key;
};
class PaidDialog : public tk::StatefulWidget {
public:
    explicit PaidDialog(PaidDialogArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    PaidDialogArgs args;
};

// Edits the two shared values in place and closes with true for save or with no value for cancel.
// It writes nothing to the log and does not check the amount; both are left to showFinePaid().
class PaidDialogState : public tk::State<PaidDialog> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& a = widget().args;
        return tk::AlertDialog(
            {.title = tk::Text(l.fineMarkPaid()),
             .content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                    .mainAxisSize = tk::MainAxisSize::min,
                                    .spacing = 12,
                                    .children = {NumberField({.controller = a.amount, .label = l.finePaidAmount(), .money = true,
                                                              .key = QStringLiteral("fine-paid-amount")}),
                                                 tk::CheckboxListTile({.value = *a.addCost,
                                                                       .onChanged = [this](std::optional<bool> v) {
                                                                           // The checkbox may report no value, which counts as
                                                                           // unticked. The write goes straight to the shared
                                                                           // flag, and setState() is there to redraw the box.
                                                                           setState([&] { *widget().args.addCost = v.value_or(false); });
                                                                       },
                                                                       .title = tk::Text(l.fineAddCost()),
                                                                       .key = QStringLiteral("fine-paid-cost")})}}),
             .actions = {tk::TextButton({.onPressed = [this] { tk::Navigator::pop(context()); }, .child = tk::Text(l.cancel()),
                                         .key = QStringLiteral("fine-paid-cancel")}),
                         tk::FilledButton({.onPressed = [this] { tk::Navigator::pop(context(), true); }, .child = tk::Text(l.expSave()),
                                           .key = QStringLiteral("fine-paid-ok")})}});
    }
};

std::unique_ptr<tk::StateBase> PaidDialog::createState() const { return std::make_unique<PaidDialogState>(); }

}  // namespace fines_page

std::unique_ptr<tk::StateBase> FinesScreen::createState() const { return std::make_unique<fines_page::FinesState>(); }
std::unique_ptr<tk::StateBase> FineSheet::createState() const { return std::make_unique<fines_page::FineSheetState>(); }

// Maps a stored reason to its translated name. An unknown key falls through to the name for other,
// so records with unfamiliar reasons still get a label.
QString fineLabel(const AppLocalizations& l, const QString& kind) {
    if (kind == u"speed") return l.fineSpeed();
    if (kind == u"light") return l.fineLight();
    if (kind == u"parking") return l.fineParking();
    if (kind == u"belt") return l.fineBelt();
    if (kind == u"phone") return l.finePhone();
    if (kind == u"papers") return l.finePapers();
    if (kind == u"wrong_way") return l.fineWrongWay();
    if (kind == u"taxi") return l.fineTaxi();
    return l.fineOther();
}

void setAppStoreHost(QString host) { fines_page::storeHost() = std::move(host); }

// Builds the store search behind the page's outlined button. The Arabic search words are given as
// plain text and left to QUrlQuery and QUrl to encode.
QUrl ainIraqUri() {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(fines_page::storeHost());
    url.setPath(QStringLiteral("/store/search"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("q"), QStringLiteral("عين العراق"));
    q.addQueryItem(QStringLiteral("c"), QStringLiteral("apps"));
    url.setQuery(q);
    return url;
}

// The parameters are taken by value because a coroutine can outlive its caller's locals. The task
// ends when the sheet closes and reports nothing about whether the fine was saved or deleted.
rt::Task<void> showFineSheet(tk::ContextRef context, QString vehicleId, std::optional<Fine> existing) {
    // The reference may already be empty when the task starts, and it is dereferenced right below.
    if (!context) co_return;
    auto sheet = tk::showModalBottomSheet<tk::NoResult>(
        *context,
        [vehicleId, existing](tk::BuildContext&) -> tk::WidgetPtr {
            return std::make_shared<FineSheet>(FineSheetArgs{.vehicleId = vehicleId, .existing = existing});
        },
        tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("FineSheet")});
    co_await std::move(sheet);
}

// Asks for the amount paid, stores the fine as paid and, if ticked, adds an expense for it. The
// fine is the caller's copy, so it stays unchanged in the list until the car book delivers the
// saved one.
rt::Task<void> showFinePaid(tk::ContextRef context, QString vehicleId, Fine fine, double due) {
    if (!context) co_return;
    auto amount = std::make_shared<tk::TextEditingController>();
    // Prefills the amount due now, which may be discounted or doubled, in plain digits when it is
    // a whole number.
    amount->setText(due == std::floor(due) ? QString::number(qint64(due)) : QString::number(due));
    // Ticked from the start, so the expense is recorded unless the user turns it off.
    auto addCost = std::make_shared<bool>(true);
    // The log and the label are fetched before the dialog opens, because the context may be gone
    // by the time it closes. A missing log is tolerated here and ends the task after the dialog.
    LogFacade* app = AppScope::maybeRead<LogFacade>(*context);
    const QString note = fineLabel(L10nX::l(*context), fine.what);
    auto ask = tk::showDialog<bool>(
        *context, [amount, addCost](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<fines_page::PaidDialog>(fines_page::PaidDialogArgs{amount, addCost}); },
        tk::DialogOptions{.name = QStringLiteral("FinePaidDialog")});
    const std::optional<bool> yes = co_await std::move(ask);
    // Cancelling gives no value, which ends the task before anything has been written.
    if (!yes || !*yes || !app) co_return;
    // An unreadable or empty field falls back to the amount due: with 100000 due and the field
    // cleared, saving records 100000.
    const double paid = numOf(*amount).value_or(due);
    const QString day = isoDay(rt::localDate(app->clock().now()));
    fine.paidOn = day;
    // Follows the same integer rule as the sheet's save(), so 25000.0 is stored as 25000.
    fine.paidAmount = paid == std::floor(paid) && std::fabs(paid) < 9e15 ? Num(qint64(paid)) : Num(paid);
    // The write goes under the fine's own id and is awaited before the expense. If it throws, no
    // expense is recorded for a fine that was not stored as paid.
    co_await app->saveEntry(vehicleId, QStringLiteral("fine"), fine.toData(), givenEntryId(fine.id));
    if (!*addCost) co_return;
    // The expense takes the day, amount and currency of the payment and the reason's label in the
    // language in use when the dialog opened. It has its own id and no reference to the fine, so
    // the sheet's delete, which names only the fine's id, is not addressed to it.
    Expense e;
    e.id = newUuid();
    e.vehicleId = vehicleId;
    e.spentOn = day;
    e.category = QStringLiteral("fine");
    e.amount = *fine.paidAmount;
    e.currency = fine.currency;
    e.note = note;
    co_await app->ownerLog().saveExpense(e);
}

}  // namespace mer
