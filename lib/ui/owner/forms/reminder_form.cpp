/*
 * Runs a dialog that takes a title, an odometer value and a day, checks them, and sends them as a
 * reminder for the current vehicle. Pressing Save goes through save(), which checks the fields and
 * sets busy_, and then send(), which waits for the owner features to answer. Success pops the
 * dialog, while a failure puts its text in error_ and leaves the fields as they are. The build
 * method reads busy_ and error_, so changes to them go through setState.
 */
#include "lib/ui/owner/forms/reminder_form.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/owner/forms/owner_reach.h"
#include "lib/ui/vehicle/odometer_field.h"

#include <QDate>

namespace mer {
namespace reminder_form_impl {


class ReminderFormState : public tk::State<ReminderForm> {
public:
    void initState() override {
        title_ = std::make_shared<tk::TextEditingController>();
        km_ = std::make_shared<tk::TextEditingController>();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const MerLook look = MerLook::of(ctx);
        // Without a current vehicle the form still builds; the odometer field then gets no vehicle
        // id, and save() stops before sending.
        const std::optional<Vehicle> vehicle = AppScope::of<GarageFacade>(ctx).currentVehicle();
        const tk::ContextRef ref = ctx.ref();
        // While busy_ is set, the day tile and both buttons get an empty callback, so the day
        // can't change and no button acts during a send.
        std::vector<tk::WidgetPtr> col{
            tk::TextField({.controller = title_, .decoration = {.labelText = l.remFieldTitle()}, .autofocus = true, .key = "reminder-title"}),
            MerField({.controller = km_,
                      .label = l.remFieldDueKm(),
                      .vehicleId = vehicle ? std::optional<QString>(vehicle->id) : std::nullopt,
                      .key = "reminder-km"}),
            tk::ListTile({.leading = tk::Icon(merIcon(glyph::calendar_today), {.color = look.accent()}),
                          .title = tk::Text(l.remFieldDueOn()),
                          .subtitle = tk::Text(dueOn_ ? fmtCalendarDay(L10nX::lang(ctx), *dueOn_) : noValueText(), {.key = "reminder-date-value"}),
                          .onTap = busy_ ? tk::VoidCallback() : [this] { pickDay(); },
                          .key = "reminder-date"}),
        };
        if (error_)
            col.push_back(tk::Text(*error_, {.style = tk::Theme::of(ctx).textTheme.bodyMedium.merge({.color = tk::Theme::of(ctx).colorScheme.error}),
                                             .key = "reminder-error"}));
        return tk::AlertDialog(
            {.title = tk::Text(l.remAdd()),
             .content = tk::SingleChildScrollView({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                                        .spacing = 12,
                                                                        .children = std::move(col)})}),
             .actions = {tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : [ref] {
                                             if (ref) tk::Navigator::pop(*ref);
                                         },
                                         .child = tk::Text(l.cancel()),
                                         .key = "reminder-cancel"}),
                         tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { save(); },
                                           .child = tk::Text(l.save()),
                                           .key = "reminder-save"})}});
    }

private:
    void pickDay() { run(chooseDay(context().ref(), token())); }

    rt::Task<void> chooseDay(tk::ContextRef ref, rt::LiveToken alive) {
        co_await rt::ownedBy(alive);
        if (!ref) co_return;
        const rt::Instant now = ref->clock().now();
        const rt::LocalDate today = rt::localDate(now);
        // With no day chosen yet the picker opens 30 days from today, and on a later visit it
        // opens on the chosen day. The range runs from today to 1 January ten years on, so a past
        // day can't be picked.
        const rt::LocalDate start = dueOn_.value_or(rt::addDays(today, 30));
        tk::DatePickerArgs options{.initialDate = pickerDate(start), .firstDate = pickerDate(today), .lastDate = QDate(today.year + 10, 1, 1)};
        const std::optional<QDate> picked = co_await tk::showDatePicker(*ref, std::move(options));
        if (!picked) co_return;
        setState([&] { dueOn_ = pickedDay(*picked); });
    }

    // The checks run one at a time and the first that fails sets error_, so an empty title hides a
    // missing due point. A title of blanks counts as empty because the text is trimmed first.
    void save() {
        const auto& l = L10nX::l(context());
        const QString title = title_->text().trimmed();
        if (title.isEmpty()) {
            setState([&] { error_ = l.validationRequired(); });
            return;
        }
        const std::optional<qint64> km = merWholeOf(km_->text());
        // Either value is enough: 90000 km with no day passes, and so does a day with no number.
        if (!km && !dueOn_) {
            setState([&] { error_ = l.remNeedDue(); });
            return;
        }
        const std::optional<Vehicle> vehicle = AppScope::read<GarageFacade>(context()).currentVehicle();
        if (!vehicle) return;
        // busy_ is set before the task starts, which takes the handler off Save and keeps a second
        // press from sending the same reminder twice. The old error goes too, so it isn't shown
        // while the new attempt runs.
        setState([&] {
            busy_ = true;
            error_.reset();
        });
        run(send(context().ref(), token(), vehicle->id, km, dueOn_ ? std::optional<QString>(rt::dayText(*dueOn_)) : std::nullopt, title));
    }

    rt::Task<void> send(tk::ContextRef ref, rt::LiveToken alive, QString vehicleId, std::optional<qint64> km, std::optional<QString> dueOn,
                        QString title) {
        co_await rt::ownedBy(alive);
        if (!ref) co_return;
        OwnerLogOps* owner = ownerFeaturesOf(*ref);
        std::exception_ptr failure;
        try {
            // A missing owner object is thrown here so that it takes the same route as a failed
            // request and ends as text in the dialog.
            if (!owner) throw rt::Error(QStringLiteral("owner"), QStringLiteral("not_ready"), "the owner features are not wired");
            co_await owner->saveCustomReminder(vehicleId, km, dueOn, title);
        } catch (...) {
            failure = std::current_exception();
        }
        // The dialog may have closed during the wait, so ref is tested again before the navigator
        // or setState is used.
        if (!ref) co_return;
        if (!failure) {
            tk::Navigator::pop(*ref);
            co_return;
        }
        const QString message = ownerErrorText(*ref, failure);
        setState([&] {
            busy_ = false;
            error_ = message;
        });
    }

    std::shared_ptr<tk::TextEditingController> title_, km_;
    std::optional<rt::LocalDate> dueOn_;
    bool busy_ = false;
    std::optional<QString> error_;
};

}  // namespace reminder_form_impl

std::unique_ptr<tk::StateBase> ReminderForm::createState() const { return std::make_unique<reminder_form_impl::ReminderFormState>(); }

rt::Task<void> showReminderForm(tk::ContextRef context) {
    if (!context) co_return;
    auto dialog = tk::showDialog(*context, [](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<ReminderForm>(); },
                                 {.name = QStringLiteral("ReminderForm")});
    co_await std::move(dialog);
}

}  // namespace mer
