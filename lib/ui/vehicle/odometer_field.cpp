/*
 * Draws a number input for a kilometre controller that can also be typed in miles, and keeps the
 * two texts in step. In miles mode the input edits a private text; typedMiles converts each edit
 * and writes the kilometres to the caller's controller, whose listener leads to kmChanged, which
 * refills the private text when the kilometres came from elsewhere. In kilometre mode the caller's
 * controller is edited directly. switchUnit changes the mode and starts a coroutine that stores
 * the choice.
 */
#include "lib/ui/vehicle/odometer_field.h"

#include "lib/controller/facades/app_basics.h"
#include "lib/core/carlog/units.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"

namespace mer {
namespace mer_field_impl {

constexpr int kMaxDigits = 7;

QString digitsOf(std::optional<qint64> value) { return value ? QString::number(*value) : QString(); }

class MerFieldState : public tk::State<MerField> {
public:
    void initState() override {
        miles_text_ = std::make_shared<tk::TextEditingController>();
        listen(widget().args.controller);
    }

    void didChangeDependencies() override {
        // A set miles_ marks that the unit was already read; without this guard a later dependency
        // change would put the stored unit back over a mode the user has just switched to. With no
        // facade in scope the field works in kilometres.
        if (miles_) return;
        // The unit is read once, when the field is first shown.
        AppBasics* app = AppScope::maybeRead<AppBasics>(context());
        miles_ = app && app->units().miles(widget().args.vehicleId);
        if (*miles_) fromKm();
    }

    void didUpdateWidget(const MerField& old) override {
        if (old.args.controller == widget().args.controller) return;
        // The listener id belongs to the old controller, so it is removed there before listen
        // overwrites it. Swapping controllers does not run the listener, hence the direct call of
        // kmChanged.
        unlisten(old.args.controller);
        listen(widget().args.controller);
        kmChanged();
    }

    // The listener captures this, and the controller is shared with the caller and may outlive
    // this state.
    void dispose() override { unlisten(widget().args.controller); }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        const MerFieldArgs& a = widget().args;
        const auto& l = L10nX::l(context);
        const bool miles = miles_.value_or(false);
        QString helper = a.hint;
        if (miles) {
            const std::optional<qint64> km = merWholeOf(a.controller->text());
            if (!km) {
                helper = l.merMilesHint();
            } else {
                helper = l.merEqualsKm(fmtNumber(context, *km));
                if (!a.hint.isEmpty()) helper += QStringLiteral(" · ") + a.hint;
            }
        }
        auto unitButton = tk::Tooltip({.message = l.merUnitTip(),
                                       .child = tk::FilledButton::tonal({.onPressed = [this] { switchUnit(); },
                                                                         .child = tk::Text(miles ? l.merUnitMi() : l.kmShort()),
                                                                         .style = {.minWidth = 48, .minHeight = 32},
                                                                         .key = "mer-unit"})});
        std::function<void(const QString&)> changed;
        if (miles) {
            changed = [this](const QString& text) { typedMiles(text); };
        } else if (a.onChanged) {
            changed = a.onChanged;
        }
        // Whole kilometres or miles: what it does not take is said under it.
        return NumberField({.controller = miles ? miles_text_ : a.controller,
                            .label = miles ? l.merLabelMiles(a.label) : a.label,
                            .maxLength = kMaxDigits,
                            .helperText = helper,
                            .onChanged = std::move(changed),
                            .autofocus = a.autofocus,
                            .field = {.decoration = {.suffixIcon = tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 4), .child = unitButton})}}});
    }

private:
    void listen(const std::shared_ptr<tk::TextEditingController>& controller) {
        if (controller) listener_ = controller->addListener([this] { kmChanged(); });
    }
    void unlisten(const std::shared_ptr<tk::TextEditingController>& controller) {
        if (controller && listener_) controller->removeListener(*listener_);
        listener_.reset();
    }

    // The kilometres set from outside, shown in miles; the field's own writes
    // are exactly the conversion of the miles shown, so they refill nothing.
    void kmChanged() {
        if (!miles_.value_or(false)) return;
        const std::optional<qint64> km = merWholeOf(widget().args.controller->text());
        const std::optional<qint64> mi = merWholeOf(miles_text_->text());
        const std::optional<qint64> back = mi ? std::optional<qint64>(MerUnits::milesToKm(*mi)) : std::nullopt;
        // Typing 100 miles writes 161 km, which calls this listener; 100 converts to 161 again, so
        // the typed text stays. If the caller then sets 500, the two differ and the miles are
        // refilled. Two texts without a whole number also count as equal.
        if (km == back) return;
        fromKm();
        setState();
    }

    void fromKm() {
        const std::optional<qint64> km = merWholeOf(widget().args.controller->text());
        miles_text_->setText(km ? QString::number(MerUnits::kmToMiles(*km)) : QString());
    }

    void typedMiles(const QString& text) {
        const std::optional<qint64> mi = merWholeOf(text);
        const QString km = digitsOf(mi ? std::optional<qint64>(MerUnits::milesToKm(*mi)) : std::nullopt);
        const MerFieldArgs& a = widget().args;
        if (a.controller->text() != km) a.controller->setText(km);
        setState();
        if (a.onChanged) a.onChanged(km);
    }

    void switchUnit() {
        const bool toMiles = !miles_.value_or(false);
        const MerFieldArgs a = widget().args;
        const QString digits = (toMiles ? a.controller->text() : miles_text_->text()).trimmed();
        setState([&] { miles_ = toMiles; });
        if (toMiles) {
            // The miles text must be set before typedMiles writes the kilometres: that write runs
            // kmChanged, which would otherwise compare with the old miles and refill the text,
            // losing the digits that should stay.
            miles_text_->setText(digits);
            typedMiles(digits);
        } else {
            a.controller->setText(digits);
            if (a.onChanged) a.onChanged(digits);
        }
        run(store(context().ref(), token(), a.vehicleId, toMiles));
    }

    rt::Task<void> store(tk::ContextRef ref, rt::LiveToken alive, std::optional<QString> vehicleId, bool miles) {
        co_await rt::ownedBy(alive);
        // The widget may be gone after a wait, so the reference is tested again after each one
        // before it is used.
        if (!ref) co_return;
        AppBasics* app = AppScope::maybeRead<AppBasics>(*ref);
        if (!app) co_return;
        co_await app->units().set(std::move(vehicleId), miles);
        if (!ref || !miles) co_return;
        showSnack(*ref, L10nX::l(*ref).merNowMiles());
    }

    std::optional<bool> miles_;
    // Holds a current value in miles mode only; in kilometre mode it may be stale, and switchUnit
    // overwrites it before miles are shown again.
    std::shared_ptr<tk::TextEditingController> miles_text_;
    std::optional<tk::ListenerId> listener_;
};

}  // namespace mer_field_impl

std::optional<qint64> merWholeOf(const QString& text) { return intOf(text); }

std::unique_ptr<tk::StateBase> MerField::createState() const { return std::make_unique<mer_field_impl::MerFieldState>(); }

}  // namespace mer
