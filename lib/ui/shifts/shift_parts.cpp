/*
 * Draws shift money lines, reports and bars, and turns what is typed in the item sheet into
 * operations on the work desk. A tap on a row opens the sheet with a copy of its line; the sheet
 * keeps the edit in its own state until save or delete starts a desk task and pops the sheet. That
 * order matters, because the task is started through the sheet's context, which must still be
 * mounted. The report views hold no state and compute their rows and bars from the values handed
 * to them, while the home strip asks the desk for the running shift when it is built.
 */
#include "lib/ui/shifts/shift_parts.h"

#include "lib/controller/facades/drive_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/base/checked_math.h"
#include "lib/core/shifts/report_figures.h"
#include "lib/core/shifts/work_desk.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace mer {
namespace shift_parts_detail {

using Rows = std::vector<tk::WidgetPtr>;
using Controller = std::shared_ptr<tk::TextEditingController>;

// Counts characters, not value: workKeypad refuses a key that would make the text longer than
// this.
constexpr int kDigitsMax = 10;
constexpr int kNoteMax = 120;
// U+2212 and a space, put before amounts that are taken away. It is the typographic minus, so text
// built with it does not compare equal to one with an ASCII hyphen.
const QString kMinus = QStringLiteral("\u2212 ");

// Local wall-clock time, both parts padded to two digits: five past nine gives "09:05".
QString hhmm(rt::Instant at) {
    const auto p = rt::localParts(at);
    return QStringLiteral("%1:%2").arg(p.hour, 2, 10, QLatin1Char('0')).arg(p.minute, 2, 10, QLatin1Char('0'));
}

// Starts a desk operation while the sheet is still there; the desk finishes
// it whether or not the sheet is.
void deskWork(const tk::ContextRef& ref, rt::Task<void> work) {
    // The task is moved out of the local parameter, so the callable can deliver it once, and the
    // reference it captures is valid just until this function returns.
    runWhileMounted(ref, [&] { return std::move(work); });
}

// State of the item sheet for both adding and editing; args.existing decides which. Input lives
// here until save() reads it, so closing the sheet any other way changes nothing on the desk.
class WorkItemSheetState : public tk::State<WorkItemSheet> {
public:
    // Seeds the fields from the arguments before the first build. Later rebuilds must not repeat
    // this, or they would overwrite what the user has typed.
    void initState() override {
        const WorkItemSheetArgs& a = widget().args;
        // An existing line's kind wins, then the kind the caller asked for, then the default of
        // the side: "fare" for income, "fuel" for a cost.
        kind_ = a.existing ? a.existing->kind : a.kind ? *a.kind : a.income ? QStringLiteral("fare") : QStringLiteral("fuel");
        if (a.existing) {
            // The keypad goes on from this text, so "<" first takes off the last character of the
            // stored amount.
            digits_ = amountText(a.existing->amount);
            pay_ = a.existing->pay;
            app_ = a.existing->app;
            if (a.existing->commission) commission_->setText(amountText(*a.existing->commission));
            note_->setText(a.existing->note.value_or(QString()));
        } else {
            // A new line starts with the app of its shift; the user can deselect it below.
            app_ = a.shift.app;
        }
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const WorkItemSheetArgs& a = widget().args;
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        WorkDesk* desk = workDeskOf(ctx);
        // The vehicle's shifts serve here as the source of suggestions, the usual fares and the
        // usual apps; without a desk there are none.
        const std::vector<Shift> shifts = desk ? desk->shifts(a.vehicleId) : std::vector<Shift>{};
        // A line already linked to an expense keeps its kind: the chips are still shown, but get
        // no handler.
        const bool fixedKind = a.existing && a.existing->expenseId;
        Rows col;
        col.push_back(tk::Text(a.income ? l.shMoneyIn() : l.shMoneyOut(), {.style = theme.textTheme.titleLarge}));

        // Kinds
        QStringList kinds;
        if (a.income) {
            kinds = {QStringLiteral("fare"), QStringLiteral("tip"), QStringLiteral("bonus")};
        } else {
            // An unknown powertrain becomes an empty string and is offered "fuel" but not
            // "charging"; "bev" gets charging alone and "phev" gets both.
            const QString power = app.currentPowertrain().value_or(QString());
            if (power != u"bev") kinds << QStringLiteral("fuel");
            if (power == u"bev" || power == u"phev") kinds << QStringLiteral("charging");
            kinds << QStringLiteral("repair") << QStringLiteral("wash") << QStringLiteral("tires") << QStringLiteral("parking")
                  << QStringLiteral("fine") << QStringLiteral("fee") << QStringLiteral("food") << QStringLiteral("other");
        }
        // Keeps the selected kind visible when the list above leaves it out. A "fuel" line opened
        // while the current powertrain is "bev" gets its chip at the end, after "other".
        if (!kinds.contains(kind_)) kinds << kind_;
        Rows chips;
        for (const QString& k : kinds) {
            tk::ChipArgs chip{.label = workKindLabel(l, k),
                              .avatar = tk::Icon(merIcon(workKindIcon(k)), {.size = 18}),
                              .selected = k == kind_,
                              .showCheckmark = false,
                              .key = "kind-" + k};
            // Changing the kind rebuilds the sheet, which decides again on the usual fares, the
            // commission field, the fuel fields and the expense hint.
            if (!fixedKind) chip.onSelected = [this, k](bool) { setState([&] { kind_ = k; }); };
            chips.push_back(tk::ChoiceChip(std::move(chip)));
        }
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));

        // Amount
        const std::optional<Num> amount = typedAmount(digits_);
        col.push_back(tk::Center(tk::FittedText(fmtMoney(amount ? amount->toDouble() : 0, a.shift.currency),
                                                {.style = theme.textTheme.displaySmall.merge({.fontWeight = 700,
                                                                                             .color = amount ? theme.colorScheme.onSurface
                                                                                                             : theme.colorScheme.onSurfaceVariant}),
                                                 .maxLines = 1,
                                                 .key = "item-amount"})));

        // Shortcuts for fares this driver often takes, offered for the "fare" kind alone.
        if (a.income && kind_ == u"fare") {
            Rows usual;
            for (const Num& n : usualFares(shifts)) {
                // A fare too large for the keypad's whole number is not offered.
                const std::optional<qint64> whole = realToWhole(n.toDouble());
                if (!whole) continue;
                // A tap replaces the typed digits instead of adding to them. The chip has no
                // selected state, since the amount above already shows the result.
                usual.push_back(tk::ChoiceChip({.label = fmtPlain(n.toDouble()),
                                                .onSelected = [this, whole](bool) { setState([&] { digits_ = QString::number(*whole); }); },
                                                .showCheckmark = false,
                                                .key = "usual-" + amountText(n)}));
            }
            // Kept left to right in any page direction, like the keypad rows below.
            if (!usual.empty())
                col.push_back(tk::Directionality({.textDirection = tk::TextDirection::ltr,
                                                  .child = tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(usual)})}));
        }

        col.push_back(keypad(ctx));

        if (a.income) {
            // The first string of each entry is the value stored in the line's pay and compared
            // elsewhere in this code; the label is translated and must not be used in its place.
            const std::vector<std::pair<QString, std::pair<QString, char32_t>>> pays{
                {QStringLiteral("cash"), {l.shPayCash(), glyph::payments}}, {QStringLiteral("app"), {l.shPayApp(), glyph::smartphone}}, {QStringLiteral("debt"), {l.shPayDebt(), glyph::hourglass_empty}}};
            std::vector<tk::ButtonSegment<QString>> segments;
            for (const auto& [value, look] : pays)
                segments.push_back({.value = value, .label = look.first, .icon = tk::Icon(merIcon(look.second), {.size = 18})});
            col.push_back(tk::SegmentedButton<QString>({.segments = std::move(segments),
                                                         .selected = {pay_},
                                                         .onSelectionChanged = [this](const std::set<QString>& s) {
                                                             // An empty selection is ignored, so one way of
                                                             // paying stays chosen.
                                                             if (!s.empty()) setState([&] { pay_ = *s.begin(); });
                                                         },
                                                         .showSelectedIcon = false,
                                                         .keyPrefix = QStringLiteral("item-pay"),
                                                         .key = "item-pay"}));
            // The shift's own app comes first, then the usual ones without repeating it: shift app
            // "A" and usual apps "B", "A" give the chips "A", "B". With no names the row is left
            // out.
            QStringList apps;
            if (a.shift.app) apps << *a.shift.app;
            for (const QString& n : usualApps(shifts))
                if (!apps.contains(n)) apps << n;
            if (!apps.isEmpty()) {
                Rows appChips;
                for (const QString& n : apps)
                    appChips.push_back(tk::ChoiceChip({.label = n,
                                                       .selected = app_ && *app_ == n,
                                                       .onSelected = [this, n](bool) {
                                                           // A tap on the selected app clears it, and a tap on
                                                           // another replaces it, so a line has at most one app
                                                           // and may have none.
                                                           setState([&] { app_ = app_ && *app_ == n ? std::nullopt : std::optional<QString>(n); });
                                                       },
                                                       .showCheckmark = false,
                                                       .key = "item-app-" + n}));
                col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(appChips)}));
            }
            // The controller keeps its text while the field is hidden, so switching to "tip" and
            // back loses nothing; save() reads it for a fare alone.
            if (kind_ == u"fare")
                col.push_back(NumberField({.controller = commission_, .label = l.shCommission(), .money = true, .key = "item-commission"}));
        }
        // Offered for a new line only: the editing branch of store() does not write liters,
        // odometer or the full-tank mark. This condition has to agree with the one there.
        if (!a.income && kind_ == u"fuel" && !a.existing) {
            col.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                   .spacing = 12,
                                   .children = {tk::Expanded({.child = NumberField({.controller = liters_, .label = l.shLiters(), .decimal = true, .key = "item-liters"})}),
                                                tk::Expanded({.child = NumberField({.controller = odometer_, .label = l.shOdo(), .key = "item-odometer"})})}}));
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::FilterChip({.label = l.shFull(),
                                                              .selected = fullTank_,
                                                              .onSelected = [this](bool v) { setState([&] { fullTank_ = v; }); },
                                                              .key = "item-full"})}));
        }
        // For a debt the same note field asks who owes the money; the text is stored as the note
        // either way.
        col.push_back(tk::TextField({.controller = note_,
                                     .decoration = {.labelText = a.income && pay_ == u"debt" ? l.shDebtWho() : l.expNote()},
                                     .inputFormatters = {tk::formatters::lengthLimit(kNoteMax)},
                                     .key = "item-note"}));
        // Tells the user that this kind of cost has an expense category, so it will show up among
        // the expenses too.
        if (!a.income && WorkDesk::expenseCategory(kind_))
            col.push_back(tk::Text(l.shAlsoExpense(), {.style = theme.textTheme.bodySmall, .key = "item-also-expense"}));

        Rows buttons;
        if (a.existing)
            buttons.push_back(tk::TextButton({.onPressed = [this] { remove(); },
                                              .icon = tk::Icon(merIcon(glyph::delete_)),
                                              .child = tk::Text(l.delete_()),
                                              .key = "item-delete"}));
        buttons.push_back(tk::Spacer());
        // Stays empty until the amount is above zero, and the button is then built without an
        // action.
        tk::VoidCallback save;
        // The local variable hides the method of the same name, hence the explicit this->.
        if (amount && amount->toDouble() > 0) save = [this] { this->save(); };
        buttons.push_back(tk::FilledButton({.onPressed = save,
                                            .icon = tk::Icon(merIcon(glyph::check)),
                                            .child = tk::Text(a.existing ? l.expSave() : l.shAdd()),
                                            .key = "item-save"}));
        col.push_back(tk::Row({.children = std::move(buttons)}));
        return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 20, .top = 4, .right = 20, .bottom = 20},
                                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                               .spacing = 12,
                                                               .children = std::move(col)})});
    }

private:
    // Four rows of three keys of equal width. The text of a key is also the command given to
    // press(), so "<" has to stay the text of the backspace key although an icon is drawn for it.
    tk::WidgetPtr keypad(tk::BuildContext& ctx) {
        const auto& theme = tk::Theme::of(ctx);
        auto key = [&](const QString& text) -> tk::WidgetPtr {
            tk::WidgetPtr face = text == u"<" ? tk::WidgetPtr(tk::Icon(merIcon(glyph::backspace), {.semanticLabel = QStringLiteral("<")}))
                                              : tk::WidgetPtr(tk::Text(text, {.style = theme.textTheme.titleLarge}));
            return tk::Expanded({.child = tk::Padding({.padding = tk::EdgeInsets::all(3),
                                                       .child = tk::SizedBox({.height = 52,
                                                                              .child = tk::OutlinedButton({.onPressed = [this, text] { press(text); },
                                                                                                           .child = face,
                                                                                                           .style = {.padding = tk::EdgeInsets::all(4)},
                                                                                                           .key = "key-" + text})})})});
        };
        Rows rows;
        for (const QStringList& line : {QStringList{"1", "2", "3"}, QStringList{"4", "5", "6"}, QStringList{"7", "8", "9"}, QStringList{"000", "0", "<"}}) {
            Rows keys;
            for (const QString& k : line) keys.push_back(key(k));
            // Digits keep the order 1, 2, 3 on right-to-left pages as well.
            rows.push_back(tk::Row({.textDirection = tk::TextDirection::ltr, .children = std::move(keys)}));
        }
        return tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = std::move(rows)});
    }

    void press(const QString& key) {
        setState([&] { digits_ = workKeypad(digits_, key); });
    }

    // Checks the amount again, gathers the input, starts the desk operation and closes the sheet.
    // With no desk the sheet closes and nothing is stored.
    void save() {
        const std::optional<Num> amount = typedAmount(digits_);
        if (!amount || amount->toDouble() <= 0 || busy_) return;
        // Shared with remove() and not reset afterwards, because the sheet is about to close: a
        // second tap, or a delete after a save, does nothing.
        busy_ = true;
        const WorkItemSheetArgs& a = widget().args;
        std::optional<Num> commission;
        // Stays empty for other kinds, so changing a fare to a tip also drops its commission,
        // whatever the hidden field still holds.
        if (a.income && kind_ == u"fare") commission = fareCommission(typedAmount(commission_->text()), *amount);
        const QString note = note_->text().trimmed();
        WorkDesk* desk = workDeskOf(context());
        const tk::ContextRef ref = context().ref();
        // Must come before the pop: the operation starts while the context is mounted, and the
        // widget's arguments are still there to be copied.
        if (desk) store(ref, desk, *amount, commission, note);
        tk::Navigator::pop(context());
    }

    // Adds a new line or changes the existing one, depending on args.existing. In both cases a
    // cost is written as "cash" with no app, so a choice meant for income cannot leak into it.
    void store(const tk::ContextRef& ref, WorkDesk* desk, const Num& amount, std::optional<Num> commission, const QString& note) {
        const WorkItemSheetArgs& a = widget().args;
        if (!a.existing) {
            NewWorkItem item{.amount = amount,
                             .app = a.income ? app_ : std::nullopt,
                             .kind = kind_,
                             .commission = commission,
                             .note = note,
                             .pay = a.income ? pay_ : QStringLiteral("cash")};
            if (!a.income && kind_ == u"fuel") {
                // The full-tank mark goes along with the liters: if these do not parse, the mark
                // is dropped even when its chip is selected. The odometer is taken independently
                // of both.
                if (const std::optional<Num> liters = typedAmount(liters_->text())) {
                    item.liters = *liters;
                    item.fullTank = fullTank_;
                }
                item.odometerKm = intOf(*odometer_);
            }
            deskWork(ref, addItem(desk, a.vehicleId, a.shift, std::move(item)));
            return;
        }
        // Starts from a copy, so the fields this sheet does not edit, such as the id and the time,
        // keep their values.
        WorkItem changed = *a.existing;
        changed.kind = kind_;
        changed.amount = amount;
        changed.pay = a.income ? pay_ : QStringLiteral("cash");
        changed.commission = commission;
        // An empty note is stored as no note, which makes the row leave it out instead of showing
        // an empty part between separators.
        changed.note = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
        changed.app = a.income ? app_ : std::nullopt;
        // The payment date has a meaning for a debt alone. A debt that was paid and is now changed
        // to "cash" loses the date; one that stays a debt keeps it.
        changed.paidOn = changed.pay == u"debt" ? a.existing->paidOn : std::nullopt;
        deskWork(ref, desk->change(a.vehicleId, a.shift, std::move(changed)));
    }

    // Awaits the desk's add and discards whatever it yields, to fit the Task<void> that deskWork
    // takes. The arguments are taken by value so that the coroutine owns them after the sheet is
    // gone; the desk is borrowed and must outlive the task.
    static rt::Task<void> addItem(WorkDesk* desk, QString vehicleId, Shift shift, NewWorkItem item) {
        co_await desk->add(std::move(vehicleId), std::move(shift), std::move(item));
    }

    // Works on an existing line only and follows the same order as save(): mark busy, start the
    // operation, then pop.
    void remove() {
        const WorkItemSheetArgs& a = widget().args;
        if (!a.existing || busy_) return;
        busy_ = true;
        WorkDesk* desk = workDeskOf(context());
        if (desk) deskWork(context().ref(), desk->remove(a.vehicleId, a.shift, *a.existing));
        tk::Navigator::pop(context());
    }

    QString kind_;
    // The amount as text, changed by the keypad and the usual-fare chips; a number is made from it
    // just when it is shown or saved.
    QString digits_;
    QString pay_ = QStringLiteral("cash");
    std::optional<QString> app_;
    // The controllers belong to the state rather than to the fields, so typed text survives
    // rebuilds and fields that come and go with the kind.
    Controller commission_ = std::make_shared<tk::TextEditingController>();
    Controller note_ = std::make_shared<tk::TextEditingController>();
    Controller liters_ = std::make_shared<tk::TextEditingController>();
    Controller odometer_ = std::make_shared<tk::TextEditingController>();
    bool fullTank_ = false;
    bool busy_ = false;
};

}  // namespace shift_parts_detail

// "other" has no branch of its own and reaches the last line. A new kind needs a branch here, a
// glyph in workKindIcon and a place in the sheet's list of kinds.
QString workKindLabel(const AppLocalizations& l, const QString& kind) {
    if (kind == u"fare") return l.shKFare();
    if (kind == u"tip") return l.shKTip();
    if (kind == u"bonus") return l.shKBonus();
    if (kind == u"fuel") return l.shKFuel();
    if (kind == u"charging") return l.shKCharging();
    if (kind == u"repair") return l.shKRepair();
    if (kind == u"wash") return l.shKWash();
    if (kind == u"tires") return l.shKTires();
    if (kind == u"parking") return l.shKParking();
    if (kind == u"fine") return l.shKFine();
    if (kind == u"fee") return l.shKFee();
    if (kind == u"food") return l.shKFood();
    return l.shOther();
}

char32_t workKindIcon(const QString& kind) {
    // Built once, on the first call; a kind that is not in the table gets the "more" glyph.
    static const QHash<QString, char32_t> glyphs{
        {QStringLiteral("fare"), glyph::local_taxi},  {QStringLiteral("tip"), glyph::volunteer_activism},     {QStringLiteral("bonus"), glyph::card_giftcard},
        {QStringLiteral("fuel"), glyph::local_gas_station},  {QStringLiteral("charging"), glyph::ev_station}, {QStringLiteral("repair"), glyph::build},
        {QStringLiteral("wash"), glyph::local_car_wash},      {QStringLiteral("tires"), glyph::tire_repair},   {QStringLiteral("parking"), glyph::local_parking},
        {QStringLiteral("fine"), glyph::gavel},      {QStringLiteral("fee"), glyph::smartphone},  {QStringLiteral("food"), glyph::restaurant}};
    return glyphs.value(kind, glyph::more_horiz);
}

QString fmtWorked(const AppLocalizations& l, rt::Micros duration) {
    // Microseconds to whole minutes, with seconds cut off and a negative duration shown as zero.
    // 125 min 40 s gives 125 minutes, shown as 2 hours and 5 minutes.
    const qint64 minutes = std::max<qint64>(0, duration.count() / 60'000'000);
    return l.shHours(QString::number(minutes / 60), QString::number(minutes % 60));
}

// Any mode other than "delivery" gets the taxi glyph, an empty one included.
char32_t shiftModeIcon(const QString& mode) { return mode == u"delivery" ? glyph::delivery_dining : glyph::local_taxi; }

QString averageLabel(const AppLocalizations& l, const WorkReport& report) {
    QString label = l.shAverage();
    if (const std::optional<double> average = reportAverage(report)) label += u' ' + fmtPlain(std::round(*average));
    return label;
}

WorkDesk* workDeskOf(tk::BuildContext& context) {
    // The pointer is borrowed from the drive facade; callers must not delete it.
    return &AppScope::of<DriveFacade>(context).work();
}

QString workKeypad(const QString& digits, const QString& key) {
    // Backspace on empty text leaves it empty.
    if (key == u"<") return digits.isEmpty() ? digits : digits.left(digits.size() - 1);
    // Zeros are ignored until another digit is there, so "0" and then "5" gives "5".
    if (digits.isEmpty() && (key == u"0" || key == u"000")) return digits;
    // A key is taken whole or not at all: "12345678" with "000" would be 11 characters and stays
    // as it is, while a single "0" still fits.
    if (digits.size() + key.size() > shift_parts_detail::kDigitsMax) return digits;
    return digits + key;
}

// ------------------------------------------------------------- item row

WorkItemRow::WorkItemRow(QString vehicleId, Shift shift, WorkItem item)
    : tk::StatelessWidget(tk::Key("item-" + item.id)), vehicleId(std::move(vehicleId)), shift(std::move(shift)), item(std::move(item)) {}

tk::WidgetPtr WorkItemRow::build(tk::BuildContext& ctx) const {
    using namespace shift_parts_detail;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const bool owed = item.owed();
    // The time is isolated as left-to-right text, so it keeps its order when joined with names and
    // notes in a right-to-left language.
    QStringList line{ltrIsolate(hhmm(item.at))};
    // Cash is the unmarked case: just app payment and open debt add a word to the line.
    if (item.income() && item.pay == u"app") line << l.shPayApp();
    if (owed) line << l.shPayDebt();
    if (item.app) line << *item.app;
    if (item.note) line << *item.note;
    tk::TextStyle small = theme.textTheme.bodySmall;
    if (owed) small = small.merge({.color = tk::Color(kShiftUrgent)});

    Rows row{LeadingTile({.icon = merIcon(workKindIcon(item.kind)), .size = 38}),
             tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                .mainAxisSize = tk::MainAxisSize::min,
                                                .spacing = 2,
                                                .children = {tk::Text(workKindLabel(l, item.kind), {.style = theme.textTheme.titleSmall}),
                                                             tk::Text(line.join(QStringLiteral(" · ")),
                                                                      {.style = small, .maxLines = 1, .overflow = tk::TextOverflow::ellipsis})}})})};
    const tk::ContextRef ref = ctx.ref();
    if (owed) {
        // The callback holds copies of the row's data, since it may run after this widget object
        // has been replaced. The context is checked at the time of the tap for the same reason.
        row.push_back(tk::TextButton({.onPressed = [ref, v = vehicleId, s = shift, i = item] {
                                          if (!ref) return;
                                          if (WorkDesk* desk = workDeskOf(*ref)) runWhileMounted(ref, [&] { return desk->paid(v, s, i); });
                                      },
                                      .child = tk::Text(l.shPaidNow()),
                                      .key = "paid-" + item.id}));
    }
    // The sign comes from the side of the line, and the number is the net amount, which may differ
    // from the amount typed in the sheet.
    const QString amount = ltrIsolate((item.income() ? QStringLiteral("+ ") : kMinus) + fmtPlain(item.net()));
    tk::TextStyle money = theme.textTheme.titleMedium.merge({.fontWeight = 600});
    if (!item.income()) money = money.merge({.color = tk::Color(kShiftUrgent)});
    row.push_back(tk::Text(amount, {.style = money, .key = "item-amount-" + item.id}));

    // The whole row acts as one button that opens the editor; the button for a paid debt sits
    // inside it with its own action.
    return tk::Semantics({.button = true,
                          .child = tk::GestureDetector({.onTap = [ref, v = vehicleId, s = shift, i = item] {
                                                            runWhileMounted(ref, [&] {
                                                                // The side is taken from the line itself, so the
                                                                // sheet offers the kinds that belong to it.
                                                                return showWorkItemSheet(ref, {.vehicleId = v, .shift = s, .income = i.income(), .existing = i});
                                                            });
                                                        },
                                                        .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 6),
                                                                              .child = tk::Row({.spacing = 12, .children = std::move(row)})})})});
}

std::unique_ptr<tk::StateBase> WorkItemSheet::createState() const { return std::make_unique<shift_parts_detail::WorkItemSheetState>(); }

rt::Task<void> showWorkItemSheet(tk::ContextRef context, WorkItemSheetArgs args) {
    // The context may be gone by the time the task runs; then no sheet is opened and the task
    // simply completes.
    if (!context) co_return;
    // The builder keeps its own copy of the arguments, so it can make the content again without
    // relying on this coroutine's parameters.
    auto sheet = tk::showModalBottomSheet(
        *context, [args](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<WorkItemSheet>(args); },
        {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("WorkItemSheet")});
    co_await std::move(sheet);
}

// -------------------------------------------------------------- figures

tk::WidgetPtr ShiftFigure::build(tk::BuildContext& ctx) const {
    const auto& theme = tk::Theme::of(ctx);
    return tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 2,
                       .children = {tk::FittedText(value, {.style = theme.textTheme.titleMedium.merge({.fontWeight = 600}), .textAlign = tk::TextAlign::center, .maxLines = 1}),
                                    tk::Text(label, {.style = theme.textTheme.bodySmall,
                                                     .textAlign = tk::TextAlign::center,
                                                     .maxLines = 2,
                                                     .overflow = tk::TextOverflow::ellipsis})}});
}

tk::WidgetPtr ShiftSplit::build(tk::BuildContext& ctx) const {
    using namespace shift_parts_detail;
    const auto& l = L10nX::l(ctx);
    const WorkReport& r = report;
    const QString cur = r.currency;
    auto money = [&](double v) { return fmtMoney(v, cur); };
    // The earned row is always present; the fixed rows after it appear just when their amount is
    // above zero, which keeps a simple shift's card short.
    std::vector<StatRow> rows{{l.shEarned(), money(r.gross)}};
    if (r.commission > 0) rows.push_back({l.shTook(), kMinus + money(r.commission)});
    if (r.inHand > 0) rows.push_back({l.shInHand(), money(r.inHand)});
    if (r.inApp > 0) rows.push_back({l.shInApp(), money(r.inApp)});
    if (r.unpaid > 0) rows.push_back({l.shOwed(), money(r.unpaid)});
    if (r.rent > 0) rows.push_back({l.shRent2(), kMinus + money(r.rent)});
    // Sorted in a copy because the report is const here. Largest cost first, and equal ones keep
    // the report's order: fuel 30, wash 50, fee 30 becomes wash, fuel, fee.
    auto spent = r.spent;
    std::stable_sort(spent.begin(), spent.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [kind, amount] : spent) rows.push_back({workKindLabel(l, kind), kMinus + money(amount)});
    return StatCard({.rows = std::move(rows), .key = key()});
}

// Scales the absolute value to 100 px and adds 4, so a zero bar is still visible. With scale 200,
// 50 gives 29 and both 200 and -200 give 104. A scale below 1 counts as 1, which avoids dividing
// by zero.
double WorkBars::barHeight(double value, double scale) { return std::abs(value) / std::max(scale, 1.0) * 100 + 4; }

tk::WidgetPtr WorkBars::build(tk::BuildContext& ctx) const {
    const auto& theme = tk::Theme::of(ctx);
    const auto& l = L10nX::l(ctx);
    const tk::Color vivid = MerLook::of(ctx).vivid();
    // Starts at 1, so bars that are all zero or tiny are not blown up to full height.
    double scale = 1;
    for (const auto& [label, value] : bars) scale = std::max(scale, std::abs(value));
    std::vector<WorkBarsPainter::Bar> drawn;
    QStringList said;
    for (const auto& [label, value] : bars) {
        drawn.push_back({.label = label, .height = barHeight(value, scale), .colour = value < 0 ? tk::Color(kShiftUrgent) : vivid});
        // The exact values are found in this text alone; the drawing shows just heights and
        // labels.
        said << label + l.labelColon() + fmtPlain(value);
    }
    auto painter = std::make_shared<WorkBarsPainter>(std::move(drawn), theme.textTheme.bodySmall.merge({.fontSize = 11}));
    return tk::Semantics({.label = said.join(u'\n'),
                          .excludeSemantics = true,
                          .child = tk::CustomPaint({.painter = std::move(painter), .height = 132})});
}

void WorkBarsPainter::paint(tk::Canvas& canvas, tk::Size size) const {
    // Without bars the column width below would be a division by zero.
    if (bars.empty() || size.width <= 0) return;
    constexpr double kLabel = 16, kGap = 4, kInset = 2;
    const double column = size.width / double(bars.size());
    // The line the bars stand on: for a height of 132 it is at 112.
    const double base = size.height - kLabel - kGap;
    QPainter& q = canvas.painter();
    QFont font;
    if (labelStyle.fontFamily) font.setFamily(*labelStyle.fontFamily);
    // QFont needs a pixel size above zero, so a tiny or rounded-down size becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(labelStyle.fontSize.value_or(11)))));
    font.setWeight(QFont::Weight(labelStyle.fontWeight.value_or(400)));
    const tk::Color ink = labelStyle.color.value_or(tk::colors::black);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Always left to right, whatever the page's direction.
        const double left = std::round(double(i) * column), right = std::round(double(i + 1) * column);
        // Neighbouring columns share a rounded edge, so no gap or overlap builds up. Three bars in
        // 100 px have edges at 0, 33, 67 and 100, which makes the bars 29, 30 and 29 px wide after
        // the inset.
        const double w = right - left - 2 * kInset;
        // In a column of 4 px or less the insets leave no room, and the bar is skipped.
        if (w > 0) {
            const QRectF bar(left + kInset, base - bars[i].height, w, bars[i].height);
            // The corner radius is at most half of either side: the 4 px bar of a zero value gets
            // 2 instead of 6.
            canvas.drawRRect(bar, std::min({6.0, w / 2, bars[i].height / 2}), tk::Paint::fill(bars[i].colour));
        }
        // The painter belongs to the canvas, so its font and pen are put back after each label.
        q.save();
        q.setFont(font);
        q.setPen(QColor(ink.red(), ink.green(), ink.blue(), ink.alpha()));
        const QRectF box(left, size.height - kLabel, right - left, kLabel);
        // A label too long for its column is cut with an ellipsis, so it does not run into the
        // next one.
        q.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(bars[i].label, Qt::ElideRight, box.width()));
        q.restore();
    }
}

bool WorkBarsPainter::shouldRepaint(const tk::CustomPainter& old) const {
    // The cast is unchecked: the old painter has to be a WorkBarsPainter too. Contents are
    // compared because WorkBars makes a new painter on each build, even when nothing has changed.
    const auto& o = static_cast<const WorkBarsPainter&>(old);
    return o.bars != bars || !(o.labelStyle == labelStyle);
}

// ----------------------------------------------------------- home strip

tk::WidgetPtr ShiftStrip::build(tk::BuildContext& ctx) const {
    GarageFacade& app = AppScope::of<GarageFacade>(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    WorkDesk* desk = workDeskOf(ctx);
    // Each missing piece, be it the car, the feature or a running shift, ends in an empty box, so
    // the home tab can include the strip without a condition.
    if (!car || !desk) return tk::SizedBox::shrink();
    // Without control data the feature counts as switched on.
    if (const std::optional<AppControl> control = app.control(); control && control->isOff(QStringLiteral("work"))) return tk::SizedBox::shrink();
    const std::optional<Shift> shift = desk->running(car->id);
    if (!shift) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    // One instant serves both the report and the worked time, so the figures on the strip belong
    // to the same moment.
    const rt::Instant now = ctx.clock().now();
    const std::vector<WorkReport> reports = workReports({*shift}, now);
    // If no report comes back for the shift, a blank one with its currency stands in, so the strip
    // still appears.
    const WorkReport report = reports.empty() ? WorkReport{.currency = shift->currency} : reports.front();
    const tk::ContextRef ref = ctx.ref();
    return TintCard({.child = tk::Row({.spacing = 12,
                                       .children = {RingIcon({.icon = merIcon(shiftModeIcon(shift->mode)), .size = 40}),
                                                    tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                       .mainAxisSize = tk::MainAxisSize::min,
                                                                                       .spacing = 2,
                                                                                       .children = {tk::Text(shift->pausedAt ? l.shPaused() : l.shRunning(), {.style = theme.textTheme.titleSmall}),
                                                                                                    tk::Text(l.shFares(report.fares) + QStringLiteral(" · ") + fmtWorked(l, shift->worked(now)),
                                                                                                             {.style = theme.textTheme.bodySmall})}})}),
                                                    tk::Text(fmtMoney(reportPocket(report), shift->currency), {.style = theme.textTheme.titleMedium.merge({.fontWeight = 700}), .key = "home-shift-pocket"})}}),
                     .onTap = [ref] {
                         // Checked at the time of the tap, as the strip may have left the tree by
                         // then.
                         if (ref) openRoute(*ref, ShiftPage{});
                     },
                     .key = "home-shift"});
}

}  // namespace mer
