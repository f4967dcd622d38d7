/*
 * Shows one form that adds, edits or deletes a single expense, either in a modal bottom sheet or
 * as a screen for the current car. The form's state copies the existing record into text
 * controllers and plain members, build() lays out the parts that fit the chosen category, and
 * save() checks the input and makes a fresh Expense from it. Saving and deleting both leave
 * through finish(), which starts a coroutine on the owner's log and pops the form. That coroutine
 * can outlive the form, so it gets its data by value and checks lifetimes before it reports
 * anything. The car's earlier expenses supply station suggestions and a starting fuel type.
 */
#include "lib/ui/owner/forms/expense_sheet.h"

#include "lib/controller/facades/app_basics.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/log_forms.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/owner/forms/expense_labels.h"
#include "lib/ui/owner/forms/owner_reach.h"
#include "lib/ui/vehicle/odometer_field.h"

#include <QDate>
#include <QRegularExpression>

namespace mer {
namespace expense_sheet_impl {

using Controller = std::shared_ptr<tk::TextEditingController>;

constexpr int kStationMax = 60;
constexpr int kNoteMax = 300;
constexpr int kStationChips = 6;

Controller textOf(const QString& text = {}) { return std::make_shared<tk::TextEditingController>(text); }
// A missing number becomes an empty text, which readNumber turns back into none, so an optional
// value left alone stays missing after an edit.
QString plainOf(const std::optional<Num>& n) { return n ? fmtPlainInput(n->toDouble()) : QString(); }

// A number field's value: none for an empty text, an error for one that is
// not a number.
struct Read {
    // Empty together with bad == false means the field was left blank, which is allowed; only bad
    // blocks saving.
    std::optional<double> value;
    bool bad = false;
};
Read readNumber(const QString& text) {
    // Blank text is sorted out before parsing, so "  " gives no value and no error, while text
    // that numOf can't read gives no value and bad set.
    if (text.trimmed().isEmpty()) return {};
    const std::optional<double> v = numOf(text);
    return v ? Read{v, false} : Read{std::nullopt, true};
}


// Stores the expense after the sheet closed; the app's messenger says when
// it waits for the connection, was refused or could not be stored.
rt::Task<void> storeExpense(OwnerLogOps* owner, std::weak_ptr<const void> app, Expense expense,
                            tk::ScaffoldMessengerState* messenger, rt::LiveToken messengerAlive, const AppLocalizations* l) {
    // The failure is kept rather than reported in the handler, so that success and failure both
    // pass the lifetime check below before any pointer is used.
    std::exception_ptr failure;
    try {
        co_await owner->saveExpense(expense);
    } catch (...) {
        failure = std::current_exception();
    }
    // The save may finish long after the form has closed. This has to come before owner, l and
    // messenger are used again, since they are plain pointers that keep nothing alive.
    if (app.expired() || !messenger || !messengerAlive) co_return;
    QString message;
    // A thrown error wins over a refusal, and a refusal over a queued save. If none of the three
    // holds, the message stays empty and the user sees nothing.
    if (failure) message = errorText(*l, failure);
    else if (owner->expensesView().isRefused(expense.vehicleId, expense.id)) message = l->expSaveRefused();
    else if (owner->expensesView().isPending(expense.vehicleId, expense.id)) message = l->recSavedQueued();
    if (message.isEmpty()) co_return;
    // Takes down the bar on show first, so the result of this save doesn't wait behind an older
    // message.
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(tk::SnackBar({.content = tk::Text(message)}));
}

// Takes both strings by value because the coroutine can still be running after the form that held
// them is gone.
rt::Task<void> dropExpense(OwnerLogOps* owner, QString vehicleId, QString id) {
    co_await owner->deleteExpense(std::move(vehicleId), std::move(id));
}

// Holds everything the user can change until save() or remove() is pressed; the widget's args are
// only read. The text lives in controllers, the rest in plain members that change inside setState,
// so that the form is rebuilt.
class ExpenseFormState : public tk::State<ExpenseForm> {
public:
    void initState() override {
        const ExpenseFormArgs& a = widget().args;
        const rt::Instant now = context().clock().now();
        // Taken once when the form opens. It is the default day and also the last day the picker
        // offers, even if the form stays open past midnight.
        today_ = rt::localDate(now);
        day_ = today_;
        // When editing, the record's own category counts and the one passed in args is ignored.
        category_ = a.existing ? a.existing->category : a.category;
        if (const auto& e = a.existing) {
            amount_->setText(fmtPlainInput(e->amount.toDouble()));
            liters_->setText(plainOf(e->liters));
            odometer_->setText(e->odometerKm ? QString::number(*e->odometerKm) : QString());
            note_->setText(e->note.value_or(QString()));
            station_->setText(e->station.value_or(QString()));
            currency_ = e->currency;
            // A record that doesn't say whether the tank was filled opens with the switch on, and
            // saving it as fuel then stores true.
            fullTank_ = e->fullTank.value_or(true);
            kwh_->setText(plainOf(e->kwh));
            source_ = e->chargeSource;
            quality_ = e->quality;
            fuelType_ = e->fuelType;
            // If the stored day gives no date, the form keeps today, set above.
            if (const std::optional<rt::LocalDate> d = e->date()) day_ = *d;
        }
        // Must run after the fields are filled: typed() compares against these texts, so a
        // record's own values don't count as typed input. Taken earlier, every filled field of an
        // edited expense would look changed.
        for (const Controller& c : fields()) first_.push_back(c->text());
        // Without owner features the form still opens, only without station chips or a suggested
        // fuel type.
        if (OwnerLogOps* owner = ownerFeaturesOf(context())) {
            // The car's expenses give the stations and the usual fuel; read
            // off the window's thread when they are not in yet.
            if (owner->expensesView().loaded(a.vehicleId)) takeEntries(*owner);
            else run(readEntries(owner, a.vehicleId));
        }
    }

    void takeEntries(OwnerLogOps& owner) {
        const auto& a = widget().args;
        entries_ = owner.expensesView().entries(a.vehicleId);
        // Suggests a fuel type for new expenses only, and only while none is chosen: the entries
        // may arrive after the user has tapped a type, which must not be overwritten.
        if (!a.existing && !fuelType_)
            for (const Expense& e : entries_)
                if (e.category == u"fuel" && !e.simulated) {
                    // The first real fuel entry settles it, even if it has no type itself; later
                    // entries aren't searched for one.
                    fuelType_ = e.fuelType;
                    break;
                }
    }

    // Used when the entries aren't loaded at opening. The form is already on show by then, so the
    // result is taken in under setState to make the chips appear.
    rt::Task<void> readEntries(OwnerLogOps* owner, QString vehicleId) {
        co_await owner->expensesView().whenLoaded(vehicleId);
        setState([&] { takeEntries(*owner); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const ExpenseFormArgs& a = widget().args;
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        QStringList categories = expenseCategoriesFor(app.currentPowertrain());
        // Keeps the current category selectable when the car's powertrain doesn't list it. A
        // charging expense opened on a car without that category still shows its chip, selected,
        // instead of a row with nothing chosen.
        if (!categories.contains(category_)) categories << category_;

        std::vector<tk::WidgetPtr> col;
        std::vector<tk::WidgetPtr> chips;
        for (const QString& c : categories)
            chips.push_back(tk::ChoiceChip({.label = expenseCategoryLabel(l, c),
                                            .avatar = tk::Icon(expenseCategoryIcon(c), {.size = 18}),
                                            .selected = c == category_,
                                            .onSelected = [this, c](bool) { setState([&] { category_ = c; }); },
                                            .showCheckmark = false,
                                            .key = "exp-cat-" + c}));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));

        QStringList codes{QStringLiteral("IQD"), QStringLiteral("USD")};
        // The dropdown needs an item equal to its value. A record in "EUR", say, makes the list
        // IQD, USD, EUR; a new expense sees just the first two.
        if (!codes.contains(currency_)) codes << currency_;
        std::vector<tk::DropdownItem<QString>> currencies;
        for (const QString& c : codes) currencies.push_back({c, ltrIsolate(c)});
        col.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                               .spacing = 12,
                               .children = {tk::Expanded({.flex = 3,
                                                          .child = NumberField({.controller = amount_,
                                                                               .label = l.expAmountLabel(),
                                                                               .money = true,
                                                                               .errorText = amountError_,
                                                                               .autofocus = !a.existing,
                                                                               .key = "exp-amount"})}),
                                            tk::Expanded({.flex = 2,
                                                          .child = tk::DropdownField<QString>({.items = std::move(currencies),
                                                                                               .value = currency_,
                                                                                               .onChanged = [this](const QString& v) {
                                                                                                   // An empty choice is ignored, so the currency never
                                                                                                   // becomes blank through this field.
                                                                                                   if (!v.isEmpty()) setState([&] { currency_ = v; });
                                                                                               },
                                                                                               .label = l.expCurrency(),
                                                                                               .key = "exp-currency"})})}}));
        // Only the layout depends on the category here. Text typed for fuel stays in its
        // controllers when the user switches to another category and is back on return; save()
        // decides what is stored.
        if (category_ == u"fuel") fuelPart(ctx, col);
        if (category_ == u"charging") chargePart(ctx, col);
        col.push_back(MerField({.controller = odometer_, .label = l.expOdometer(), .vehicleId = a.vehicleId, .key = "exp-odometer"}));
        col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                 .child = tk::TextButton({.onPressed = [this] { pickDay(); },
                                                          .icon = tk::Icon(merIcon(glyph::calendar_today)),
                                                          .child = tk::Text(l.expDay() + l.labelColon() + fmtCalendarDay(L10nX::lang(ctx), day_)),
                                                          .key = "exp-date"})}));
        col.push_back(tk::TextField({.controller = note_,
                                     .decoration = {.labelText = l.expNote()},
                                     .inputFormatters = {tk::formatters::lengthLimit(kNoteMax)},
                                     .key = "exp-note"}));
        std::vector<tk::WidgetPtr> bottom;
        if (a.existing)
            bottom.push_back(tk::TextButton({.onPressed = [this] { remove(); },
                                             .icon = tk::Icon(merIcon(glyph::delete_)),
                                             .child = tk::Text(l.expDelete()),
                                             .key = "exp-delete"}));
        // Pushes the save button to the far end whether or not the delete button stands before it.
        bottom.push_back(tk::Spacer());
        bottom.push_back(tk::FilledButton({.onPressed = [this] { save(); }, .child = tk::Text(l.expSave()), .key = "exp-save"}));
        col.push_back(tk::Row({.children = std::move(bottom)}));
        (void)text;
        // Escape, a tap outside the sheet or the back arrow ask before they
        // drop what was typed.
        return KeepTypedInput({.typed = [this] { return typed(); },
                               .child = tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 16},
                                                                   .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                        .spacing = 12,
                                                                                        .children = std::move(col)})})});
    }

private:
    // The order matters: initState stores the opening texts in this order and typed() compares by
    // position. A new text field has to be listed here, or closing the form won't ask about what
    // was typed in it.
    std::vector<Controller> fields() const { return {amount_, liters_, odometer_, note_, station_, kwh_}; }
    // Whether a field holds other text than when the sheet opened.
    bool typed() const {
        // Looks at the text fields alone. A station chip or a meter photo counts because it writes
        // into them; a changed day, currency, category or switch doesn't.
        const std::vector<Controller> now = fields();
        for (qsizetype i = 0; i < qsizetype(now.size()) && i < first_.size(); ++i)
            if (now[std::size_t(i)]->text() != first_[i]) return true;
        return false;
    }

    void fuelPart(tk::BuildContext& ctx, std::vector<tk::WidgetPtr>& col) {
        const auto& l = L10nX::l(ctx);
        const tk::TextStyle small = tk::Theme::of(ctx).textTheme.bodySmall;
        // A photo overwrites only the values it yielded: a reading with liters but no amount
        // leaves the typed amount alone. The numbers land in the ordinary fields, where the user
        // can correct them before saving.
        col.push_back(MeterPhotoButton({.onRead = [this](MeterReading r) {
            setState([&] {
                if (r.amount) amount_->setText(fmtPlainInput(*r.amount));
                if (r.liters) liters_->setText(fmtPlainInput(*r.liters));
                if (r.odometerKm) odometer_->setText(QString::number(*r.odometerKm));
            });
        }}));
        col.push_back(NumberField({.controller = liters_, .label = l.expLiters(), .decimal = true, .errorText = litersError_, .key = "exp-liters"}));
        col.push_back(tk::SwitchListTile({.value = fullTank_,
                                          .onChanged = [this](bool v) { setState([&] { fullTank_ = v; }); },
                                          .title = tk::Text(l.expFullTank()),
                                          .subtitle = tk::Text(l.expFullTankHint(), {.style = small}),
                                          .key = "exp-full"}));
        col.push_back(tk::TextField({.controller = station_,
                                     .decoration = {.labelText = l.expStation()},
                                     .inputFormatters = {tk::formatters::lengthLimit(kStationMax)},
                                     .key = "exp-station"}));
        // Collects distinct station names in the order of the entries, whatever their category.
        // Names are trimmed before comparing, so "North", " North " and "South" give two chips,
        // North and South.
        QStringList stations;
        for (const Expense& e : entries_) {
            const QString name = e.station.value_or(QString()).trimmed();
            if (name.isEmpty() || stations.contains(name)) continue;
            stations << name;
            // Counts the names kept, not the entries read, so repeats and blanks don't use up the
            // six places.
            if (stations.size() == kStationChips) break;
        }
        if (!stations.isEmpty()) {
            std::vector<tk::WidgetPtr> chips;
            for (const QString& s : stations)
                chips.push_back(tk::ChoiceChip({.label = s, .onSelected = [this, s](bool) { setState([&] { station_->setText(s); }); }, .showCheckmark = false, .key = "exp-station-" + s}));
            col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        }
        col.push_back(tk::Text(l.fuelTypeAsk(), {.style = small}));
        std::vector<tk::WidgetPtr> types;
        for (const char* t : {"petrol", "improved", "lpg", "diesel", "cng"}) {
            const QString type = QString::fromLatin1(t);
            // Reads fuelType_ at the moment of the tap. With petrol chosen, tapping petrol clears
            // the choice and tapping lpg replaces it, so at most one type is selected and none is
            // a valid answer.
            types.push_back(toggleChip(fuelTypeLabel(l, type), fuelType_ == type, "exp-type-" + type,
                                       [this, type] { fuelType_ = fuelType_ == type ? std::nullopt : std::optional<QString>(type); }));
        }
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(types)}));
        col.push_back(tk::Text(l.fuelQualityAsk(), {.style = small}));
        std::vector<tk::WidgetPtr> qualities;
        // The number is what gets stored, from 3 for good down to 1 for bad; the label is for
        // display only. Changing a number here would change the meaning of records already saved.
        for (const auto& [q, label] : {std::pair<qint64, QString>{3, l.fuelGood()}, {2, l.fuelUsual()}, {1, l.fuelBad()}})
            qualities.push_back(toggleChip(label, quality_ == q, "exp-quality-" + QString::number(q),
                                           [this, q] { quality_ = quality_ == q ? std::nullopt : std::optional<qint64>(q); }));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(qualities)}));
    }

    void chargePart(tk::BuildContext& ctx, std::vector<tk::WidgetPtr>& col) {
        const auto& l = L10nX::l(ctx);
        const tk::TextStyle small = tk::Theme::of(ctx).textTheme.bodySmall;
        col.push_back(NumberField({.controller = kwh_, .label = l.chargeKwh(), .decimal = true, .errorText = kwhError_, .key = "exp-kwh"}));
        col.push_back(tk::Text(l.chargeSource(), {.style = small}));
        std::vector<tk::WidgetPtr> sources;
        // The first string is the stored value and also part of the chip's key, so it stays the
        // same in every language; only the label is translated.
        for (const auto& [s, label] : {std::pair<QString, QString>{QStringLiteral("home"), l.chargeHome()},
                                       {QStringLiteral("generator"), l.chargeGenerator()},
                                       {QStringLiteral("station"), l.chargeStation()},
                                       {QStringLiteral("other"), l.expChargeOther()}})
            sources.push_back(toggleChip(label, source_ == s, "exp-source-" + s,
                                         [this, s] { source_ = source_ == s ? std::nullopt : std::optional<QString>(s); }));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(sources)}));
    }

    // A chip that selects its value, or clears the choice when tapped again.
    tk::WidgetPtr toggleChip(const QString& label, bool selected, const QString& key, std::function<void()> flip) {
        // The chip's own selected flag is ignored: flip works out the new state from the member it
        // changes, and running it inside setState redraws the other chips too.
        return tk::ChoiceChip({.label = label,
                               .selected = selected,
                               .onSelected = [this, flip = std::move(flip)](bool) { setState(flip); },
                               .showCheckmark = false,
                               .key = key});
    }

    void pickDay() { run(chooseDay(context().ref(), token())); }

    rt::Task<void> chooseDay(tk::ContextRef ref, rt::LiveToken alive) {
        co_await rt::ownedBy(alive);
        // The ref is tested before it is dereferenced for the picker, because the form may have
        // closed in the meantime.
        if (!ref) co_return;
        // The picker must open on a day within its range, so a record dated after today starts at
        // today: with today 10 May and a record of 12 May it opens on 10 May. The range goes back
        // to 1 January fifteen years ago, so in 2025 it starts at 1 January 2010.
        tk::DatePickerArgs options{.initialDate = pickerDate(std::min(day_, today_)),
                                   .firstDate = QDate(today_.year - 15, 1, 1),
                                   .lastDate = pickerDate(today_)};
        const std::optional<QDate> picked = co_await tk::showDatePicker(*ref, std::move(options));
        // Closing the picker without a choice leaves the day as it was.
        if (!picked) co_return;
        setState([&] { day_ = pickedDay(*picked); });
    }

    // Works in three steps: read the fields, show errors and stop if there are any, then build the
    // expense and hand it to finish(). Nothing is stored and the form stays open while a field is
    // in error.
    void save() {
        const auto& l = L10nX::l(context());
        const bool fuel = category_ == u"fuel", charging = category_ == u"charging";
        const std::optional<double> amount = numOf(*amount_);
        // Fields that the category hides count as blank. Otherwise unreadable text left in liters
        // would block saving a car wash, with the error shown on a field the user can't see.
        const Read liters = fuel ? readNumber(liters_->text()) : Read{};
        const Read kwh = charging ? readNumber(kwh_->text()) : Read{};
        // Sets all three errors in one go, so each bad field is marked at the first attempt and
        // marks from an earlier attempt are cleared. An amount of 0 is accepted; a missing or
        // negative one isn't.
        setState([&] {
            amountError_ = !amount || *amount < 0 ? std::optional<QString>(l.expAmountInvalid()) : std::nullopt;
            litersError_ = liters.bad ? std::optional<QString>(l.expNumberInvalid()) : std::nullopt;
            kwhError_ = kwh.bad ? std::optional<QString>(l.expNumberInvalid()) : std::nullopt;
        });
        if (amountError_ || litersError_ || kwhError_) return;
        const ExpenseFormArgs& a = widget().args;
        // Starts from an empty expense instead of a copy of the old one, so details of a former
        // category don't linger: fuel changed to wash loses its liters, tank state, type and
        // quality.
        Expense e;
        // An edit keeps the record's id, so the store sees the same expense and not a second one.
        e.id = a.existing ? a.existing->id : newUuid();
        e.vehicleId = a.vehicleId;
        e.spentOn = rt::dayText(day_);
        e.category = category_;
        e.amount = numOfValue(*amount);
        e.currency = currency_;
        e.odometerKm = merWholeOf(odometer_->text());
        // Zero is no error but isn't stored either: 0 liters passes the check above and the
        // expense is saved without a quantity. The kWh value below is treated the same way.
        if (fuel && liters.value && *liters.value > 0) e.liters = numOfValue(*liters.value);
        if (fuel) e.fullTank = fullTank_;
        // A note of nothing but spaces is stored as none, not as an empty string.
        e.note = note_->text().trimmed().isEmpty() ? std::nullopt : std::optional<QString>(note_->text().trimmed());
        if ((fuel || charging) && !station_->text().trimmed().isEmpty()) e.station = station_->text().trimmed();
        if (fuel) {
            e.fuelType = fuelType_;
            e.quality = quality_;
        }
        if (charging && kwh.value && *kwh.value > 0) e.kwh = numOfValue(*kwh.value);
        if (charging) e.chargeSource = source_;
        // Whatever is saved from this form counts as real, even if the record was simulated
        // before, so takeEntries may later use its fuel type as a suggestion.
        e.simulated = false;
        // The lambda isn't a coroutine itself; it only calls storeExpense, whose by-value
        // parameters are copied into the coroutine's frame. The expense therefore lives on after
        // this lambda and the form are gone.
        finish([e](OwnerLogOps* owner, std::weak_ptr<const void> app, tk::ScaffoldMessengerState* m, rt::LiveToken mAlive,
                   const AppLocalizations* table) { return storeExpense(owner, std::move(app), e, m, std::move(mAlive), table); });
    }

    void remove() {
        const ExpenseFormArgs& a = widget().args;
        if (!a.existing) return;
        // Copies both ids, since the widget's args may not outlive the pop. The unnamed parameters
        // are there only because finish() calls every kind of work with the same arguments.
        finish([vehicleId = a.vehicleId, id = a.existing->id](OwnerLogOps* owner, std::weak_ptr<const void>, tk::ScaffoldMessengerState*,
                                                               rt::LiveToken, const AppLocalizations*) { return dropExpense(owner, vehicleId, id); });
    }

    // Closes the sheet first, then starts the store's work, which the owner
    // features finish whether or not the opener is still shown.
    template <typename Work>
    void finish(Work work) {
        // All that the work needs from the context is looked up here, while the form is still
        // mounted; after the pop this context can no longer be relied on.
        tk::BuildContext& ctx = context();
        OwnerLogOps* owner = ownerFeaturesOf(ctx);
        AppBasics& app = AppScope::read<AppBasics>(ctx);
        tk::ScaffoldMessengerState* messenger = tk::ScaffoldMessenger::maybeOf(ctx);
        // Lets the work find out later whether the raw messenger pointer is still good. Without a
        // messenger the token is empty, and storeExpense stops at its null check.
        rt::LiveToken messengerAlive = messenger ? messenger->token() : rt::LiveToken();
        const AppLocalizations* table = &L10nX::l(ctx);
        const tk::ContextRef ref = ctx.ref();
        // Handed over ahead of the pop, while ref still names a mounted form. Without an owner
        // nothing is stored and the form just closes.
        if (owner)
            runWhileMounted(ref, [&] { return work(owner, app.appLifetime(), messenger, messengerAlive, table); });
        tk::Navigator::pop(ctx);
    }

    QString category_;
    QString currency_ = QStringLiteral("IQD");
    Controller amount_ = textOf(), liters_ = textOf(), odometer_ = textOf(), note_ = textOf(), station_ = textOf(), kwh_ = textOf();
    bool fullTank_ = true;
    // Empty means the user made no choice, and it is saved that way.
    std::optional<QString> source_, fuelType_;
    std::optional<qint64> quality_;
    rt::LocalDate today_, day_;
    std::optional<QString> amountError_, litersError_, kwhError_;
    // A copy of the car's expenses, empty until they are loaded; used for suggestions and never
    // written back.
    std::vector<Expense> entries_;
    QStringList first_;  // the fields' texts when the sheet opened
};

}  // namespace expense_sheet_impl

QString fmtPlainInput(double number) { return plainNumberText(number); }

std::unique_ptr<tk::StateBase> ExpenseForm::createState() const { return std::make_unique<expense_sheet_impl::ExpenseFormState>(); }

rt::Task<void> showExpenseSheet(tk::ContextRef context, QString vehicleId, QString category, std::optional<Expense> existing) {
    if (!context) co_return;
    ExpenseFormArgs args{.vehicleId = std::move(vehicleId), .category = std::move(category), .existing = std::move(existing)};
    // The builder captures args by value because the sheet may call it again on a rebuild, when
    // references to this coroutine's parameters would be a risk.
    auto sheet = tk::showModalBottomSheet(
        *context, [args](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<ExpenseForm>(args); },
        {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("ExpenseForm")});
    co_await std::move(sheet);
}

tk::WidgetPtr ExpenseSheet::build(tk::BuildContext& context) const {
    const auto& l = L10nX::l(context);
    // Follows the category the screen was opened with, so the title stays the same when the user
    // taps another category chip in the form.
    const QString title = category == u"charging" ? l.expCatCharging() : category == u"fuel" ? l.expCatFuel() : l.toolExpenses();
    const std::optional<Vehicle> vehicle = AppScope::of<GarageFacade>(context).currentVehicle();
    tk::WidgetPtr body;
    // An empty category becomes "other", so the form starts with a chip selected. Without a
    // current car there is nothing to attach an expense to, and the body stays empty.
    if (vehicle) body = tk::MaxWidthBox({.maxWidth = 720, .child = std::make_shared<ExpenseForm>(ExpenseFormArgs{.vehicleId = vehicle->id, .category = category.isEmpty() ? QStringLiteral("other") : category})});
    else body = tk::SizedBox({});
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}), .body = body});
}

}  // namespace mer
