/*
 * Edits one service record, new or existing, and saves it through the owner features. The fields
 * start from an existing record or else from what was read off an invoice, and marks_ remembers
 * the texts that came from an invoice, so that hints and stored sources can tell them from typed
 * ones. Save validates the form, takes a snapshot with record() and passes it to store(), which
 * waits for the outcome. A failure leaves the form open for another try; the other outcomes close
 * it, a duplicate after askDuplicate has put the choice to the owner.
 */
#include "lib/ui/owner/forms/record_form_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/figures/spend_report.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/carlog/warranty.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/owner_cards.h"
#include "lib/ui/owner/forms/owner_reach.h"
#include "lib/ui/vehicle/odometer_field.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

namespace mer {
namespace record_form_impl {

using Controller = std::shared_ptr<tk::TextEditingController>;

Controller textOf(const QString& text = {}) { return std::make_shared<tk::TextEditingController>(text); }




// Text of spaces alone counts as empty, so an optional field of the record is unset and does not
// hold a blank string.
std::optional<QString> nonEmpty(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Text from which amountOfText gets no number gives an unset value, not 0.
std::optional<Num> numOfText(const QString& text) {
    const std::optional<double> v = amountOfText(text);
    return v ? std::optional<Num>(numOfValue(*v)) : std::nullopt;
}

// One part or labour line being edited. The controllers are held by shared pointers, so when rows
// move inside the vector, each row keeps its own typed text.
struct ItemRow {
    QString kind = QStringLiteral("part");
    Controller name = textOf(), quantity = textOf(), amount = textOf();
};

// Holds the whole draft. The texts live in controllers, while category, currency and day are plain
// members changed under setState.
class RecordFormState : public tk::State<RecordFormScreen> {
public:
    void initState() override {
        const RecordFormArgs& a = widget().args;
        // Read once on opening. The default day and the last day of the picker both come from it,
        // so they agree even if midnight passes while the form is open.
        today_ = rt::localDate(context().clock().now());
        day_ = today_;
        // One id for every attempt: a save tried again after a failure
        // stores the same record, never a second one.
        id_ = a.existing ? a.existing->id : newUuid();
        // A category the form does not offer is ignored and "other" stays, so the dropdown is not
        // given a value missing from its list.
        if (a.initialCategory && recordFormCategories().contains(*a.initialCategory)) category_ = *a.initialCategory;
        if (a.initialTitle) title_->setText(*a.initialTitle);
        // Runs after the initial title and category, so an existing record overwrites both. It
        // also wins over the prefill, whose values are then not put into the fields.
        if (a.existing) {
            startFrom(*a.existing);
        } else if (a.prefill) {
            startFrom(*a.prefill);
        }
    }

    // Rebuilt on each edit of the odometer or the total, since the invoice hints and the price
    // hint depend on the text typed so far.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const MerLook look = MerLook::of(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const RecordFormArgs& a = widget().args;
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const std::optional<Vehicle> vehicle = app.currentVehicle();
        const std::optional<QString> vehicleId = vehicle ? std::optional<QString>(vehicle->id) : std::nullopt;
        const tk::TextStyle small = text.bodySmall;

        std::vector<tk::WidgetPtr> col;
        // Depends on the prefill alone, so the note stays even after the values read from the
        // invoice have been changed.
        if (a.prefill) {
            col.push_back(tk::Row({.spacing = 8,
                                   .children = {tk::Icon(merIcon(glyph::description), {.size = 18, .color = look.accent()}),
                                                tk::Expanded(tk::Text(l.impInvoiceFound(), {.style = small, .key = "rec-invoice-note"}))}}));
        }
        col.push_back(tk::TextFormField({.controller = title_,
                                         .label = l.recFieldTitle(),
                                         .validator = [&l](const QString& v) -> std::optional<QString> {
                                             // The title is tested after trimming, as record()
                                             // stores it trimmed; a title of three spaces is
                                             // refused.
                                             if (v.trimmed().isEmpty()) return l.validationRequired();
                                             return std::nullopt;
                                         },
                                         .key = "rec-title"}));
        std::vector<tk::DropdownItem<QString>> categories;
        for (const QString& c : recordFormCategories()) categories.push_back({c, categoryLabel(l, c)});
        col.push_back(tk::DropdownField<QString>({.items = std::move(categories),
                                                  .value = category_,
                                                  .onChanged = [this](const QString& v) { setState([&] { category_ = v.isEmpty() ? QStringLiteral("other") : v; }); },
                                                  .label = l.recFieldCategory(),
                                                  .key = "rec-category"}));
        std::vector<tk::WidgetPtr> dayLines{tk::Text(fmtCalendarDay(L10nX::lang(ctx), day_), {.key = "rec-date-value"})};
        // The hint stands only while the day is still the one marked from the invoice. Picking
        // another day removes it at the next build.
        if (fromInvoice("performedOn")) dayLines.push_back(tk::Text(l.recSourceOcrPending(), {.style = small, .key = "rec-date-hint"}));
        col.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::calendar_today), {.color = look.accent()}),
                                    .title = tk::Text(l.recFieldDate()),
                                    .subtitle = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .children = std::move(dayLines)}),
                                    .onTap = [this] { pickDay(); },
                                    .key = "rec-date"}));
        // The empty setState in onChanged stores nothing, as the controller already has the text.
        // It forces the rebuild in which the hint is worked out again.
        col.push_back(MerField({.controller = odometer_,
                                .label = l.recFieldOdometer(),
                                .vehicleId = vehicleId,
                                .hint = fromInvoice("odometerKm") ? l.recSourceOcrPending() : QString(),
                                .onChanged = [this](const QString&) { setState(); },
                                .key = "rec-odometer"}));
        col.push_back(tk::TextFormField({.controller = workshop_, .label = l.recFieldWorkshop(), .key = "rec-workshop"}));

        QStringList codes = recordFormCurrencies();
        // A currency that came from a record or an invoice may be outside the form's list. It is
        // added at the end, so the dropdown can show it and saving does not change it.
        if (!codes.contains(currency_)) codes << currency_;
        std::vector<tk::DropdownItem<QString>> currencies;
        for (const QString& c : codes) currencies.push_back({c, ltrIsolate(c)});
        col.push_back(tk::Row(
            {.crossAxisAlignment = tk::CrossAxisAlignment::start,
             .spacing = 12,
             .children = {tk::Expanded({.flex = 3,
                                        .child = NumberField({.controller = total_,
                                                              .label = l.recFieldTotal(),
                                                              .money = true,
                                                              .helperText = fromInvoice("totalAmount") ? l.recSourceOcrPending() : QString(),
                                                              .onChanged = [this](const QString&) { setState(); },
                                                              .key = "rec-total"})}),
                          tk::Expanded({.flex = 2,
                                        .child = tk::DropdownField<QString>(
                                            {.items = std::move(currencies),
                                             .value = currency_,
                                             .onChanged = [this](const QString& v) { setState([&] { currency_ = v.isEmpty() ? QStringLiteral("IQD") : v; }); },
                                             .label = l.recFieldCurrency(),
                                             .key = "rec-currency"})})}}));
        // Gets the parsed total of this build, which is why the total field asks for a rebuild on
        // each change.
        col.push_back(PriceHint({.category = category_, .currency = currency_, .price = amountOfText(total_->text())}));

        col.push_back(tk::Row({.children = {tk::Expanded(tk::Text(l.recItems(), {.style = text.titleSmall})),
                                            tk::TextButton({.onPressed = [this] { setState([&] { rows_.emplace_back(); }); },
                                                            .icon = tk::Icon(merIcon(glyph::add)),
                                                            .child = tk::Text(l.recItemAdd()),
                                                            .key = "rec-item-add"})}}));
        // Rows are addressed by position, and the widget keys below carry the same number. After a
        // delete, later rows take lower numbers.
        for (std::size_t i = 0; i < rows_.size(); ++i) col.push_back(itemRow(ctx, i));

        col.push_back(tk::TextFormField({.controller = notes_,
                                         .label = l.recFieldNotes(),
                                         .keyboardType = tk::TextInputType::multiline,
                                         .maxLines = 5, .minLines = 2,
                                         .key = "rec-notes"}));
        if (error_) col.push_back(tk::Text(*error_, {.style = small.merge({.color = tk::Theme::of(ctx).colorScheme.error}), .key = "rec-error"}));
        // With no callback while a save is running, a second tap cannot start another one.
        col.push_back(tk::FilledButton({.onPressed = saving_ ? tk::VoidCallback() : [this] { save(); },
                                        .child = tk::Text(l.save()),
                                        .key = "rec-save"}));

        // The form's key is what lets save() reach the validators from outside the build.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(a.existing ? l.recEdit() : l.recAdd())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::MaxWidthBox({.maxWidth = 720,
                                                                              .child = tk::Form({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                                      .spacing = 12,
                                                                                                                      .children = std::move(col)}),
                                                                                                 .key = form_})})}})});
    }

private:
    // Builds the card of row i. The handlers capture the index and not the reference to the row,
    // because adding or erasing rows can move the vector's elements and leave a reference
    // dangling.
    tk::WidgetPtr itemRow(tk::BuildContext& ctx, std::size_t i) {
        const auto& l = L10nX::l(ctx);
        ItemRow& row = rows_[i];
        const QString n = QString::number(i);
        auto kind = tk::SegmentedButton<QString>({.segments = {{.value = QStringLiteral("part"), .label = l.recKindPart()},
                                                               {.value = QStringLiteral("labor"), .label = l.recKindLabor()}},
                                                  .selected = {row.kind},
                                                  .onSelectionChanged = [this, i](const std::set<QString>& s) {
                                                      // A handler built for a row may run after the list
                                                      // has shrunk, so the index is checked again. An
                                                      // empty selection leaves the kind as it is.
                                                      if (s.empty() || i >= rows_.size()) return;
                                                      setState([&] { rows_[i].kind = *s.begin(); });
                                                  },
                                                  .showSelectedIcon = false,
                                                  .key = "rec-item-kind-" + n});
        auto remove = tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                      .onPressed = [this, i] {
                                          // With rows 0, 1 and 2, deleting 1 moves the old row 2
                                          // to position 1 together with its controllers, so its
                                          // text stays with it.
                                          if (i < rows_.size()) setState([&] { rows_.erase(rows_.begin() + std::ptrdiff_t(i)); });
                                      },
                                      .tooltip = l.delete_(),
                                      .key = "rec-item-delete-" + n});
        // Items have no currency of their own. The label shows the record's, and follows it when
        // the dropdown changes.
        const QString amountLabel = l.recItemAmount() + QStringLiteral(" (") + ltrIsolate(currency_) + u')';
        return tk::Card({.child = tk::Padding(
                             {.padding = tk::EdgeInsets::all(12),
                              .child = tk::Column(
                                  {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                   .spacing = 8,
                                   .children = {tk::Row({.children = {tk::Expanded(kind), remove}}),
                                                tk::TextFormField({.controller = row.name, .label = l.recItemName(), .key = "rec-item-name-" + n}),
                                                tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                         .spacing = 12,
                                                         .children = {tk::Expanded({.flex = 1,
                                                                                    .child = NumberField({.controller = row.quantity,
                                                                                                          .label = l.recItemQty(),
                                                                                                          .money = true,
                                                                                                          .key = "rec-item-qty-" + n})}),
                                                                      tk::Expanded({.flex = 2,
                                                                                    .child = NumberField({.controller = row.amount,
                                                                                                          .label = amountLabel,
                                                                                                          .money = true,
                                                                                                          .key = "rec-item-amount-" + n})})}})}})}),
                          .key = "rec-item-" + n});
    }

    // Fills in what the invoice reading gave and marks each value as coming from it. Values that
    // are absent leave the field at its default and unmarked.
    void startFrom(const RecordPrefill& p) {
        if (p.amount) {
            total_->setText(formAmountText(p.amount->toDouble()));
            // Marks the text as the field now shows it, not the number. fromInvoice() later
            // compares texts, so a difference in formatting alone would otherwise look like an
            // edit.
            marks_.mark(QStringLiteral("totalAmount"), total_->text());
        }
        if (p.currency) {
            currency_ = *p.currency;
            marks_.mark(QStringLiteral("currency"), currency_);
        }
        if (p.date) {
            // A date text that gives no day leaves today in place and unmarked, so the form does
            // not claim that the day came from the invoice.
            if (const std::optional<rt::LocalDate> d = dayOfText(*p.date)) {
                day_ = *d;
                // Uses the same isoDay form that valueOf() returns for this field, so an unchanged
                // day compares equal.
                marks_.mark(QStringLiteral("performedOn"), isoDay(day_));
            }
        }
        if (p.odometerKm) {
            odometer_->setText(QString::number(*p.odometerKm));
            marks_.mark(QStringLiteral("odometerKm"), odometer_->text());
        }
    }

    // Loads a stored record for editing. Missing optional values become empty texts, which
    // record() turns back into unset ones.
    void startFrom(const ServiceRecord& r) {
        title_->setText(r.title);
        odometer_->setText(r.odometerKm ? QString::number(*r.odometerKm) : QString());
        workshop_->setText(r.workshopName.value_or(QString()));
        total_->setText(r.totalAmount ? formAmountText(r.totalAmount->toDouble()) : QString());
        notes_->setText(r.notes.value_or(QString()));
        category_ = r.category;
        currency_ = r.currency.value_or(QStringLiteral("IQD"));
        // A record without a usable date keeps the day set in initState, which is today.
        if (const std::optional<rt::Instant> at = r.date()) day_ = rt::localDate(*at);
        for (const RecordItem& item : r.items) {
            ItemRow row;
            row.kind = item.kind;
            row.name->setText(item.name);
            if (item.quantity) row.quantity->setText(formAmountText(item.quantity->toDouble()));
            if (item.amount) row.amount->setText(formAmountText(item.amount->toDouble()));
            rows_.push_back(std::move(row));
        }
        // Has to be the last step: valueOf() reads the fields, so they must all be filled before
        // their texts are marked. Only sources with the origin "ocr" are marked again, along with
        // their page.
        for (const auto& [field, source] : r.fieldSources)
            if (source.origin == u"ocr") marks_.mark(field, valueOf(field), source.page);
    }

    // The text a record field holds now.
    QString valueOf(const QString& field) const {
        // The names here are the ones used for marks and stored sources. A name without a branch
        // gives an empty text, so a new field that is to be marked needs its own line here.
        if (field == u"totalAmount") return total_->text();
        if (field == u"currency") return currency_;
        if (field == u"performedOn") return isoDay(day_);
        if (field == u"odometerKm") return odometer_->text();
        if (field == u"title") return title_->text();
        if (field == u"workshopName") return workshop_->text();
        return {};
    }
    // Compares the mark with the present text, so the answer follows each edit without any
    // bookkeeping in the handlers.
    bool fromInvoice(const char* field) const {
        const QString name = QString::fromLatin1(field);
        return marks_.fromInvoice(name, valueOf(name));
    }

    void pickDay() { run(chooseDay(context().ref(), token())); }

    rt::Task<void> chooseDay(tk::ContextRef ref, rt::LiveToken alive) {
        co_await rt::ownedBy(alive);
        if (!ref) co_return;
        // The starting day may not lie after the last one allowed. If the form holds 12 June and
        // today is 10 June, the picker opens on 10 June; a day of 3 June is used as it is.
        tk::DatePickerArgs options{.initialDate = pickerDate(std::min(day_, today_)), .firstDate = QDate(1990, 1, 1), .lastDate = pickerDate(today_)};
        const std::optional<QDate> picked = co_await tk::showDatePicker(*ref, std::move(options));
        // Closing the picker without a choice keeps the day as it was.
        if (!picked) co_return;
        setState([&] { day_ = pickedDay(*picked); });
    }

    // Builds the record from the fields as they stand, without changing the form. For an existing
    // record it also carries over what the form does not show, which a fresh ServiceRecord would
    // lack.
    ServiceRecord record(const QString& vehicleId) const {
        const RecordFormArgs& a = widget().args;
        const std::optional<Num> amount = numOfText(total_->text());
        ServiceRecord r;
        // The id fixed in initState, so that repeated saves refer to one record.
        r.id = id_;
        r.vehicleId = vehicleId;
        r.performedOn = isoDay(day_);
        r.odometerKm = merWholeOf(odometer_->text());
        r.category = category_;
        r.title = title_->text().trimmed();
        r.notes = nonEmpty(notes_->text());
        r.workshopName = nonEmpty(workshop_->text());
        r.totalAmount = amount;
        // A currency means nothing without an amount, so it is set only with a total that could be
        // read, whatever the dropdown shows.
        if (amount) r.currency = currency_;
        for (const ItemRow& row : rows_) {
            const QString name = row.name->text().trimmed();
            // A row without a name is not stored, even if a quantity or an amount was typed. This
            // also drops rows that were added and left blank.
            if (name.isEmpty()) continue;
            r.items.push_back({.kind = row.kind, .name = name, .quantity = numOfText(row.quantity->text()), .amount = numOfText(row.amount->text())});
        }
        r.attachmentId = a.existing ? a.existing->attachmentId : std::nullopt;
        // The attachment of an existing record wins. The invoice's is taken only when the record
        // has none.
        if (!r.attachmentId && a.prefill) r.attachmentId = a.prefill->attachmentId;
        // Editing keeps who confirmed the record; only a new one is put down to the owner.
        r.confirmedBy = a.existing ? a.existing->confirmedBy : QStringLiteral("owner");
        // Title and day are present in every record, so they always get a source; the others get
        // one only when filled in. A new record with a title and a total of 45000 gets four
        // entries: title, performedOn, totalAmount and currency.
        QStringList fields{QStringLiteral("title"), QStringLiteral("performedOn")};
        if (!odometer_->text().trimmed().isEmpty()) fields << QStringLiteral("odometerKm");
        if (!workshop_->text().trimmed().isEmpty()) fields << QStringLiteral("workshopName");
        if (amount) fields << QStringLiteral("totalAmount") << QStringLiteral("currency");
        // The present text goes along with the name, so the source can depend on whether the value
        // is still the marked one.
        for (const QString& f : fields) r.fieldSources.emplace_back(f, marks_.sourceOf(f, valueOf(f)));
        if (a.existing) {
            // These belong to the record's history and not to the form. Without copying them, an
            // edit would hand over a record stripped of its corrections, revision and workshop
            // confirmation.
            r.corrections = a.existing->corrections;
            r.rev = a.existing->rev;
            r.workshopConfirmedAt = a.existing->workshopConfirmedAt;
        }
        return r;
    }

    void save() {
        auto* form = form_.currentState();
        // Stops before anything changes, so the validators' messages stay on the fields and Save
        // remains usable.
        if (!form || !form->validate()) return;
        const std::optional<Vehicle> vehicle = AppScope::read<GarageFacade>(context()).currentVehicle();
        if (!vehicle) return;
        // Disables the button and clears the last error before the save starts, so an old message
        // does not stand beside a running attempt.
        setState([&] {
            saving_ = true;
            error_.reset();
        });
        // The record is built here, before any wait. What is typed while the save runs is not part
        // of it.
        run(store(context().ref(), token(), record(vehicle->id)));
    }

    // Waits for the save and then shows its result. The record is a parameter by value, so it is
    // still whole after the wait, when the duplicate question needs its ids.
    rt::Task<void> store(tk::ContextRef ref, rt::LiveToken alive, ServiceRecord record) {
        co_await rt::ownedBy(alive);
        if (!ref) co_return;
        OwnerLogOps* owner = ownerFeaturesOf(*ref);
        std::exception_ptr failure;
        // Only a starting value; it is not read when the save failed.
        RecordSaveOutcome outcome = RecordSaveOutcome::queued;
        try {
            // Thrown inside the try, so missing owner features take the same path as a failed
            // save: a message, and a form that stays open.
            if (!owner) throw rt::Error(QStringLiteral("owner"), QStringLiteral("not_ready"), "the owner features are not wired");
            outcome = co_await owner->saveRecord(record);
        } catch (...) {
            // Kept for later, so that success and failure both pass the check of the page and the
            // release of the Save button before they part.
            failure = std::current_exception();
        }
        // The page may have closed during the save. There is then nothing left to update or pop.
        if (!ref) co_return;
        // Comes before the failure is handled, since a failed save must leave the button usable.
        setState([&] { saving_ = false; });
        const auto& l = L10nX::l(*ref);
        if (failure) {
            // The form keeps what was typed and Save can be pressed again.
            const QString message = ownerErrorText(*ref, failure);
            setState([&] { error_ = message; });
            showSnack(*ref, message);
            co_return;
        }
        switch (outcome) {
            case RecordSaveOutcome::duplicate: {
                // Awaited before the form closes, because the dialog and its snacks use the form's
                // context.
                co_await askDuplicate(ref, record.vehicleId, record.id);
                break;
            }
            case RecordSaveOutcome::refused: showSnack(*ref, l.recSaveRefused()); break;
            case RecordSaveOutcome::saved: showSnack(*ref, l.recSaved()); break;
            case RecordSaveOutcome::queued: showSnack(*ref, l.recSavedQueued()); break;
        }
        // Checked again because the duplicate question waits too, and the form may have gone in
        // the meantime.
        if (ref) tk::Navigator::pop(*ref);
    }

    tk::FormKey form_;
    Controller title_ = textOf(), odometer_ = textOf(), workshop_ = textOf(), total_ = textOf(), notes_ = textOf();
    // The order here is the order on screen and the order in which record() writes the items.
    std::vector<ItemRow> rows_;
    QString category_ = QStringLiteral("other");
    QString currency_ = QStringLiteral("IQD");
    rt::LocalDate today_, day_;
    QString id_;
    // What came from an invoice, by field name, with the text it had then. The form only adds
    // marks; an edit shows up as a difference from the marked text.
    InvoiceMarks marks_;
    bool saving_ = false;
    std::optional<QString> error_;
};

}  // namespace record_form_impl

std::unique_ptr<tk::StateBase> RecordFormScreen::createState() const { return std::make_unique<record_form_impl::RecordFormState>(); }

rt::Task<void> openRecordForm(tk::ContextRef context, RecordFormArgs args) {
    if (!context) co_return;
    // Completes when the pushed page is popped, so a caller can wait for the form to close.
    co_await tk::Navigator::push(*context, tk::pageRoute(std::make_shared<RecordFormScreen>(std::move(args))));
}

// Asks whether to keep a record that was found to be a duplicate and passes the choice to the
// owner features. It shows its own messages and does not throw when that call fails, so the form
// that waits for it can close in either case.
rt::Task<void> askDuplicate(tk::ContextRef ref, QString vehicleId, QString recordId) {
    if (!ref) co_return;
    auto dialog = tk::showDialog<bool>(*ref, [](tk::BuildContext& ctx) -> tk::WidgetPtr {
        const auto& l = L10nX::l(ctx);
        // The dialog's own context, so the pop closes the dialog and hands back its answer.
        const tk::ContextRef here = ctx.ref();
        return tk::AlertDialog({.title = tk::Text(l.recDupTitle()),
                                .content = tk::Text(l.recDupBody()),
                                .actions = {tk::TextButton({.onPressed = [here] { if (here) tk::Navigator::pop(*here, false); },
                                                            .child = tk::Text(l.recDupDiscard()),
                                                            .key = "dup-discard"}),
                                            tk::FilledButton({.onPressed = [here] { if (here) tk::Navigator::pop(*here, true); },
                                                              .child = tk::Text(l.recDupKeep()),
                                                              .key = "dup-keep"})}});
    });
    const std::optional<bool> keep = co_await std::move(dialog);
    // Three answers are possible: true to keep, false to discard, and none when the dialog closes
    // without a button. With none, nothing is resolved and no message is shown.
    if (!keep || !ref) co_return;
    OwnerLogOps* owner = ownerFeaturesOf(*ref);
    if (!owner) co_return;
    std::exception_ptr failure;
    RecordSaveOutcome outcome = RecordSaveOutcome::queued;
    // The failure is stored and shown after the try, once it is known that the page is still
    // there.
    try {
        outcome = co_await owner->resolveDuplicate(vehicleId, recordId, *keep);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ref) co_return;
    if (failure) {
        showSnack(*ref, ownerErrorText(*ref, failure));
        co_return;
    }
    // After a discard there is nothing saved to report, so only a kept record gets a message.
    if (!*keep) co_return;
    // Any outcome other than saved is reported as queued.
    showSnack(*ref, outcome == RecordSaveOutcome::saved ? L10nX::l(*ref).recSaved() : L10nX::l(*ref).recSavedQueued());
}

}  // namespace mer
