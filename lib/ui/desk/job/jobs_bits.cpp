/*
 * Draws the small form pieces of the desk's job screens and runs their sheets. The asking
 * functions build a sheet widget, open it through djSheet and await it; the sheet's state closes
 * itself by popping a value, whose type must be the one named to djSheet. A dismissed sheet gives
 * none, which callers can tell from an empty answer. The date field works the other way: it
 * reports a pick through onChanged and shows it once its owner rebuilds it with the new value. The
 * remaining helpers turn codes, rights, contacts and errors into what the cards show.
 */
#include "lib/ui/desk/job/jobs_bits.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/records/workshop_links.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/job/picker_search.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "runtime/clock.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>
#include <algorithm>

namespace mer {
namespace jobs_bits_impl {

// Counts characters, not digits, so a separator uses up one: 12345678901.50 just fits.
constexpr int kNumberChars = 14;

// As tall as its children, since the sheets place it inside djSheetFrame's scroll view; stretch
// gives the fields and buttons the sheet's full width.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 12,
                       .children = std::move(children)});
}

// Keeps no copy of the value: build reads it from the widget, so a pick that the owner's onChanged
// does not store leaves the old text on screen.
class DjWhenFieldState : public tk::State<DjWhenField> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const DjWhenFieldArgs& a = widget().args;
        QString shown = l.djNotSet();
        // The stored value is an instant; without a time it is first turned into the local day, so
        // the day shown is the one on the user's calendar.
        if (a.value) shown = a.withTime ? fmtDateTime(context, a.value) : fmtDay(context, rt::localDay(*a.value));
        std::vector<tk::WidgetPtr> row{tk::Expanded(tk::GestureDetector(
            {.onTap = [this] { open(); },
             .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 2,
                                  .children = {tk::Text(a.label, {.style = theme.textTheme.bodySmall.merge(
                                                                      {.color = theme.colorScheme.onSurfaceVariant})}),
                                               tk::Text(shown, {.style = theme.textTheme.bodyLarge, .maxLines = 1,
                                                                .overflow = tk::TextOverflow::ellipsis})}}),
             .key = tk::Key(a.key.value() + QStringLiteral("-open"))}))};
        // Clearing is offered just while there is something to clear; it reports none through the
        // same callback a pick uses.
        if (a.value)
            row.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::close)),
                                          .onPressed = [this] {
                                              // The callback may be unset, and calling an empty
                                              // std::function throws.
                                              if (widget().args.onChanged) widget().args.onChanged(std::nullopt);
                                          },
                                          .tooltip = l.djClear(),
                                          .key = tk::Key(a.key.value() + QStringLiteral("-clear"))}));
        return tk::Container({.padding = tk::EdgeInsets::symmetric(12, 8),
                              .decoration = tk::BoxDecoration{.border = tk::BorderSide{theme.colorScheme.outline, 1},
                                                              .borderRadius = tk::BorderRadius::circular(4)},
                              .child = tk::Row({.spacing = 8, .children = std::move(row)})});
    }

private:
    // A tap handler cannot co_await, so the coroutine is handed to run().
    void open() { run(pick()); }

    // Asks for the day, then, if the field wants one, for the time, and reports a single instant
    // at the end. Nothing is reported in between, so the owner never sees a day without its time
    // settled.
    rt::Task<void> pick() {
        // A copy, because the owner may rebuild the field with other arguments while a dialog is
        // open; both dialogs and the result then still follow the same withTime and starting
        // value.
        const DjWhenFieldArgs a = widget().args;
        // The facade's clock, not the system's, decides what counts as now.
        const rt::Instant now = AppScope::read<ShopFacade>(context()).clock().now();
        // The range depends on the present value as well as on now, and supplies the day the
        // dialog opens on and both its limits.
        const WhenRange range = whenRange(now, a.value);
        const auto qdate = [](rt::LocalDate d) { return QDate(d.year, d.month, d.day); };
        tk::DatePickerArgs dateArgs{.initialDate = qdate(range.start), .firstDate = qdate(range.first), .lastDate = qdate(range.last)};
        const std::optional<QDate> day = co_await tk::showDatePicker(context(), std::move(dateArgs));
        // Closing the day dialog cancels the whole pick and leaves the value as it was.
        if (!day) co_return;
        const rt::LocalDate picked{day->year(), day->month(), day->day()};
        std::optional<WhenClock> clock;
        if (a.withTime) {
            // The time dialog opens at the clock time worked out from the present value, which may
            // be none.
            const WhenClock at = whenClockOf(a.value);
            tk::TimePickerArgs timeArgs{.initialTime = QTime(at.hour, at.minute)};
            const std::optional<QTime> time = co_await tk::showTimePicker(context(), std::move(timeArgs));
            // Closing the time dialog does not cancel the pick: the day is kept and clock stays
            // none, which leaves the time of day to whenPicked.
            if (time) clock = WhenClock{time->hour(), time->minute()};
        }
        const rt::Instant value = whenPicked(picked, a.withTime, clock);
        // Read again from the widget, not from the copy, so the callback of the latest rebuild
        // gets the value.
        if (widget().args.onChanged) widget().args.onChanged(value);
    }
};

// The contact picker's sheet.
class ContactPicker : public tk::StatefulWidget {
public:
    ContactPicker() : tk::StatefulWidget(tk::Key(QStringLiteral("dj-contact-picker"))) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// DjPickerState supplies the query controller, the search and its busy, error and found states;
// this class adds the call to make and the way the people are listed.
class ContactPickerState : public DjPickerState<ContactPicker, DeskWho> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        // While a search is running the find button gets an empty callback.
        std::vector<tk::WidgetPtr> list{
            tk::Text(l.djPickCustomer(), {.style = theme.textTheme.titleMedium}),
            tk::TextField({.controller = q_,
                           .decoration = {.labelText = l.djNameOrPhone(),
                                          .suffixIcon = tk::IconButton({.icon = tk::Icon(merIcon(glyph::search)),
                                                                        .onPressed = busy_ ? tk::VoidCallback() : [this] { search(); },
                                                                        .tooltip = l.gwFind(),
                                                                        .key = tk::Key(QStringLiteral("dj-contact-find"))})},
                           .textInputAction = tk::TextInputAction::search,
                           .autofocus = true,
                           .onSubmitted = [this](const QString&) { search(); },
                           .key = tk::Key(QStringLiteral("dj-contact-q"))})};
        if (busy_) list.push_back(tk::LinearProgressIndicator(tk::ProgressArgs{}));
        if (error_) list.push_back(tk::Text(*error_, {.style = {.color = theme.colorScheme.error}, .key = tk::Key(QStringLiteral("dj-contact-error"))}));
        // A search that found nobody is told apart from having no result: with found_ unset,
        // neither this text nor a row is drawn.
        if (found_ && found_->empty()) list.push_back(tk::Text(l.gwNoPeople()));
        // Each row captures its own copy of the contact, because the tap comes after this loop and
        // found_ may have been replaced by then. The popped DeskWho is what djPickContact answers.
        if (found_)
            for (const DeskWho& who : *found_)
                list.push_back(tk::ListTile({.title = tk::Text(who.name),
                                             .subtitle = tk::Text(contactLine(who), {.maxLines = 2, .overflow = tk::TextOverflow::ellipsis}),
                                             .onTap = [this, who] { tk::Navigator::pop(this->context(), who); },
                                             .key = tk::Key(QStringLiteral("dj-contact-") + QString::number(who.id))}));
        return column(std::move(list));
    }

private:
    // Both parameters are taken by value, so they live in the coroutine's frame for as long as the
    // request is awaited.
    rt::Task<std::vector<DeskWho>> ask(DeskJobsCalls calls, QString q) override {
        auto t = calls.pickContacts({}, q);
        co_return co_await std::move(t);
    }
};

// Defined after the state class because make_unique needs the complete type.
std::unique_ptr<tk::StateBase> ContactPicker::createState() const { return std::make_unique<ContactPickerState>(); }

// The name-and-phone sheet.
class NamePhoneSheet : public tk::StatefulWidget {
public:
    NamePhoneSheet() : tk::StatefulWidget(tk::Key(QStringLiteral("dj-np"))) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class NamePhoneState : public tk::State<NamePhoneSheet> {
public:
    // The controllers are made once here and not in build, so a rebuild keeps what was typed.
    void initState() override {
        name_ = std::make_shared<tk::TextEditingController>();
        phone_ = std::make_shared<tk::TextEditingController>();
    }
    // The phone is laid out left to right in right-to-left languages too. Submitting the phone
    // field and pressing the button both end in save().
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        return column({tk::Text(l.djNewCustomer(), {.style = tk::Theme::of(context).textTheme.titleMedium}),
                       tk::TextField({.controller = name_,
                                      .decoration = {.labelText = l.stName()},
                                      .keyboardType = tk::TextInputType::name,
                                      .textInputAction = tk::TextInputAction::next,
                                      .autofocus = true,
                                      .maxLength = 120,
                                      .inputFormatters = {tk::formatters::lengthLimit(120)},
                                      .key = tk::Key(QStringLiteral("dj-np-name"))}),
                       tk::TextField({.controller = phone_,
                                      .decoration = {.labelText = l.gwPhone()},
                                      .keyboardType = tk::TextInputType::phone,
                                      .textDirection = tk::TextDirection::ltr,
                                      .maxLength = 30,
                                      .inputFormatters = {tk::formatters::lengthLimit(30)},
                                      .onSubmitted = [this](const QString&) { save(); },
                                      .key = tk::Key(QStringLiteral("dj-np-phone"))}),
                       tk::FilledButton({.onPressed = [this] { save(); }, .child = tk::Text(l.save()), .key = tk::Key(QStringLiteral("dj-np-ok"))})});
    }

private:
    // Closes the sheet with the name and phone, or keeps it open with the typed text when the name
    // is missing.
    void save() {
        // Trimmed before the test, so a name of spaces counts as missing.
        const QString name = name_->text().trimmed();
        if (name.isEmpty()) {
            showSnack(context(), L10nX::l(context()).gwNeedName());
            return;
        }
        const QString phone = phone_->text().trimmed();
        // A blank phone becomes none and not an empty string; contactLine and other readers of an
        // optional phone test for presence alone.
        tk::Navigator::pop(context(), NamePhone{name, phone.isEmpty() ? std::nullopt : std::optional<QString>(phone)});
    }
    std::shared_ptr<tk::TextEditingController> name_, phone_;
};

std::unique_ptr<tk::StateBase> NamePhoneSheet::createState() const { return std::make_unique<NamePhoneState>(); }

// The one-number sheet.
class AskTextSheet : public tk::StatefulWidget {
public:
    AskTextSheet(QString title, QString initial)
        : tk::StatefulWidget(tk::Key(QStringLiteral("dj-text-sheet"))), title(std::move(title)), initial(std::move(initial)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString title, initial;
};

// Edits the text in its own controller, which starts with `initial`; the caller's string is not
// touched.
class AskTextState : public tk::State<AskTextSheet> {
public:
    void initState() override { text_ = std::make_shared<tk::TextEditingController>(widget().initial); }
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        // The title serves as heading and as field label. Saving pops the trimmed text unparsed: "
        // 12,5" comes back as "12,5", and an empty field as an empty string, which is not the none
        // of a dismissed sheet. The caller has to parse it and deal with both.
        return column({tk::Text(widget().title, {.style = tk::Theme::of(context).textTheme.titleMedium}),
                       DjNumberField({.controller = text_, .label = widget().title, .decimal = true, .autofocus = true, .key = tk::Key(QStringLiteral("dj-text"))}),
                       tk::FilledButton({.onPressed = [this] { tk::Navigator::pop(this->context(), text_->text().trimmed()); },
                                         .child = tk::Text(l.save()),
                                         .key = tk::Key(QStringLiteral("dj-text-ok"))})});
    }

private:
    std::shared_ptr<tk::TextEditingController> text_;
};

std::unique_ptr<tk::StateBase> AskTextSheet::createState() const { return std::make_unique<AskTextState>(); }

}  // namespace jobs_bits_impl

tk::SheetOptions djSheetOptions() { return {.showDragHandle = true, .isScrollControlled = true}; }

tk::WidgetPtr djSheetFrame(tk::WidgetPtr content) {
    return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24}, .child = std::move(content)});
}

// The inner field gets a key of its own derived from this widget's, so the two stay distinct:
// "dj-line-qty" holds "dj-line-qty-field".
tk::WidgetPtr DjNumberField::build(tk::BuildContext&) const {
    return NumberField({.controller = args.controller,
                        .label = args.label,
                        .decimal = args.decimal,
                        .maxLength = jobs_bits_impl::kNumberChars,
                        .helperText = args.note.value_or(QString()),
                        .onChanged = args.onChanged,
                        .autofocus = args.autofocus,
                        .fieldKey = tk::Key(args.key.value() + QStringLiteral("-field"))});
}

tk::WidgetPtr DjSumRow::build(tk::BuildContext& context) const {
    const auto& theme = tk::Theme::of(context);
    // Weight is settled first and colour merged on top, so a strong row can also be an alarm.
    tk::TextStyle style = args.strong ? theme.textTheme.titleMedium.merge({.fontWeight = 700}) : theme.textTheme.bodyMedium;
    if (args.alarm)
        style = style.merge({.color = theme.colorScheme.error});
    else if (args.good)
        style = style.merge({.color = MerLook::of(context).accent()});
    // A Wrap lets a long amount move under its label in a narrow window.
    return tk::Wrap({.spacing = 8,
                     .alignment = tk::MainAxisAlignment::spaceBetween,
                     .children = {tk::Text(args.label, {.style = style}), tk::Text(args.value, {.style = style})}});
}

std::unique_ptr<tk::StateBase> DjWhenField::createState() const { return std::make_unique<jobs_bits_impl::DjWhenFieldState>(); }

// A code without a text here is shown as it is, so a new kind of account appears under its raw
// code and not as a blank.
QString djAccount(const AppLocalizations& l, const QString& code) {
    if (code == u"cash") return l.doAccCash();
    if (code == u"card") return l.doAccCard();
    if (code == u"wallet") return l.doAccWallet();
    if (code == u"bank") return l.doAccBank();
    return code;
}

// Follows djAccount's rule: an unknown code is returned unchanged.
QString djKind(const AppLocalizations& l, const QString& code) {
    if (code == u"job") return l.djKindJob();
    if (code == u"sale") return l.djKindSale();
    if (code == u"purchase") return l.djKindPurchase();
    if (code == u"return") return l.djKindReturn();
    if (code == u"back") return l.djKindBack();
    return code;
}

// Everything but "after" reads as before, a photo without a stage included.
QString djStage(const AppLocalizations& l, const std::optional<QString>& code) {
    return code && *code == u"after" ? l.djAfter() : l.djBefore();
}

bool djMay(const ShopFacade& app, const QString& action) {
    // Held in a local, so the rights are read from the same place that was just tested.
    const std::optional<MyPlace> place = app.place();
    return place && place->may.contains(action);
}

rt::Task<std::optional<QString>> djAskText(tk::BuildContext& context, QString title, QString initial) {
    // The builder copies its captures into the sheet and does not move them out, so it can run
    // again when the sheet is rebuilt.
    tk::WidgetBuilder make = [title, initial](tk::BuildContext&) -> tk::WidgetPtr {
        return std::make_shared<jobs_bits_impl::AskTextSheet>(title, initial);
    };
    co_return co_await djSheet<QString>(context, std::move(make));
}

rt::Task<std::optional<DeskWho>> djPickContact(tk::BuildContext& context) {
    tk::WidgetBuilder make = [](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<jobs_bits_impl::ContactPicker>(); };
    co_return co_await djSheet<DeskWho>(context, std::move(make));
}

rt::Task<std::optional<NamePhone>> djAskNamePhone(tk::BuildContext& context) {
    tk::WidgetBuilder make = [](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<jobs_bits_impl::NamePhoneSheet>(); };
    co_return co_await djSheet<NamePhone>(context, std::move(make));
}

// The parts are isolated one by one, so a left-to-right phone next to a right-to-left car label
// does not reorder the text around the dots. A contact with neither phone nor cars gives an empty
// string.
QString contactLine(const DeskWho& who) {
    QStringList parts;
    if (who.phone) parts << ltrIsolate(*who.phone);
    for (const DeskCar& car : who.cars) parts << autoIsolate(car.label);
    return parts.join(QStringLiteral(" · "));
}

std::vector<tk::WidgetPtr> djPageColumn(tk::BuildContext& context, std::vector<tk::WidgetPtr> cards) {
    // Splits the width left over between both sides after setting 32 pixels aside: at 1200 wide,
    // (1200 - 32 - 880) / 2 = 144 each. At 800 the result is negative, and max makes it 0, as
    // padding must not be negative.
    const double side = std::max(0.0, (tk::MediaQuery::of(context).width - 32 - kDeskPageWidth) / 2);
    // A list of one widget: the cards go into a single column so that they share the side padding.
    return {tk::Padding({.padding = tk::EdgeInsets::symmetric(side, 0),
                         .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                              .mainAxisSize = tk::MainAxisSize::min,
                                              .children = std::move(cards)})})};
}

bool djJobGone(const std::exception_ptr& e) {
    // Rethrowing a null pointer is undefined, so no error is answered first.
    if (!e) return false;
    try {
        // An exception_ptr can't be inspected directly; throwing it again and catching by type is
        // how its code is reached.
        std::rethrow_exception(e);
    } catch (const ApiException& a) {
        return a.code() == u"not_found" || a.code() == u"forbidden";
    } catch (...) {
        // Other failures are not a missing job, so false leaves them to be shown as errors.
        return false;
    }
}

// Answers the calls by value, so a card can capture them in an action that runs after the build or
// tap that made it.
DeskJobsCalls deskCalls(tk::BuildContext& context) {
    ShopFacade& app = AppScope::read<ShopFacade>(context);
    return app.deskJobs();
}

}  // namespace mer
