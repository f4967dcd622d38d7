/*
 * Shows a collapsed row until it is tapped, then an input whose content goes through cleaning, a
 * local check and a call to the service. The button and the keyboard's submit both lead to read(),
 * which writes error_, held_ and busy_ through setState. build() just turns those fields into
 * widgets. A number that fails the check leaves a message and never reaches the service; an answer
 * that is ok also goes to the parent through onRead.
 */
#include "lib/ui/vehicle/vin_field.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/buyer/vin_calls.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"

#include <QRegularExpression>

namespace mer {

// The selection can be kept because upper-casing a Latin letter or digit leaves the text length as
// it was. The field lists this after the filter for A-Z, a-z and 0-9, so no character that grows
// in capitals is expected here.
tk::FormatterPtr capitalsFormatter() {
    return tk::formatters::fromFunction([](const tk::TextEditingValue&, const tk::TextEditingValue& next) {
        return tk::TextEditingValue{next.text.toUpper(), next.selection};
    });
}

namespace {

// Goes from closed to open once; nothing here sets open_ back to false.
class VinFieldState : public tk::State<VinField> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const AppLocalizations& l = L10nX::l(context);
        if (!open_) {
            // A row that opens the input, as the rows beside it open theirs: not
            // a heading over the field that follows it.
            return tk::ListTile({.leading = tk::Icon(merIcon(glyph::directions_car)),
                                 .title = tk::Text(l.vnTitle()),
                                 .trailing = tk::Icon(tk::IconData{glyph::chevron_right, kMerIconsRegular, true}),
                                 .onTap = [this] { setState([this] { open_ = true; }); },
                                 .contentPadding = tk::EdgeInsets::all(0),
                                 .key = QStringLiteral("vin-open")});
        }
        const auto& theme = tk::Theme::of(context);
        const MerLook look = MerLook::of(context);
        std::vector<tk::WidgetPtr> children;

        // 1. The title.
        children.push_back(tk::Text(l.vnTitle(), {.style = theme.textTheme.titleSmall}));

        // 2. The input.
        children.push_back(tk::TextField(
            {.controller = input_,
             .decoration = {.labelText = l.vnField(), .helperText = l.vnHint(), .errorText = error_},
             .keyboardType = tk::TextInputType::text,
             .textInputAction = tk::TextInputAction::go,
             .textAlign = tk::TextAlign::start,
             .textDirection = tk::TextDirection::ltr,
             .autocorrect = false,
             .enableSuggestions = false,
             .autofocus = true,
             .maxLength = 17,
             .inputFormatters = {latinDigitsFormatter(),
                                 tk::formatters::allow(QRegularExpression(QStringLiteral("[A-Za-z0-9]"))),
                                 capitalsFormatter(), tk::formatters::lengthLimit(17)},
             .onSubmitted = [this](const QString&) {
                 // Submitting from the keyboard has no disabled state as the button has, so busy_
                 // is tested here; otherwise a second read could start while the first is still
                 // running.
                 if (!busy_) read();
             },
             .key = QStringLiteral("vin-input")}));

        // 3. The buttons.
        std::vector<tk::WidgetPtr> buttons;
        buttons.push_back(tk::FilledButton::tonal({.onPressed = busy_ ? tk::VoidCallback() : [this] { read(); },
                                                   .icon = tk::Icon(merIcon(glyph::search)),
                                                   .child = tk::Text(l.vnRead()),
                                                   .key = QStringLiteral("vin-go")}));
        const std::optional<Vehicle> car = AppScope::read<GarageFacade>(context).currentVehicle();
        // The shortcut is offered when the current car has a number that is not empty.
        if (car && car->vin && !car->vin->isEmpty()) {
            // Cleaned the same way as typed text in read(), and captured by value because car is
            // gone once build() returns.
            const QString mine = cleanVin(*car->vin);
            // This fills the input and sends nothing; the user still starts the read.
            buttons.push_back(tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : [this, mine] { input_->setText(mine); },
                                              .child = tk::Text(l.vnMine()),
                                              .key = QStringLiteral("vin-mine")}));
        }
        children.push_back(tk::Wrap({.spacing = 8, .runSpacing = 4, .children = std::move(buttons)}));

        // 4. Busy.
        if (busy_) children.push_back(tk::LinearProgressIndicator());

        // 5. The service's lines.
        if (held_) {
            // An answer that is not ok is listed too, with the warning icon in place of the info
            // one, although onRead is not called for it.
            std::vector<tk::WidgetPtr> lines;
            for (const QString& said : held_->said) {
                lines.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                         .spacing = 8,
                                         .children = {tk::Icon(merIcon(held_->ok ? glyph::info : glyph::warning),
                                                               {.size = 18, .color = look.muted()}),
                                                      tk::Expanded(tk::Text(said, {.style = theme.textTheme.bodyMedium}))}}));
            }
            children.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                           .spacing = 4,
                                           .children = std::move(lines),
                                           .key = QStringLiteral("vin-said")}));
        }

        // 6. The privacy note.
        children.push_back(tk::Text(l.vnPrivate(), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));

        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 10,
                           .children = std::move(children)});
    }

private:
    // Checks first and sends second. The text is cleaned before the check, so the check, the
    // length in the message and the request all use the same string.
    void read() {
        const AppLocalizations& l = L10nX::l(context());
        const QString vin = cleanVin(input_->text());
        const std::optional<QString> problem = vinProblem(vin);
        // The former answer and error are cleared in the same step that sets the new error, so old
        // lines never stand beside a new message. If 16 characters are left after cleaning and the
        // problem is "length", the message is given 16.
        setState([&] {
            held_.reset();
            error_.reset();
            if (problem == QStringLiteral("length"))
                error_ = l.vnBadLength(ltrIsolate(QString::number(vin.size())));
            else if (problem == QStringLiteral("letters"))
                error_ = l.vnBadLetters();
            else if (problem)
                error_ = l.vnBadChars();
        });
        if (problem) return;
        // Set before the call starts, which shuts both ways into read(); the success and failure
        // callbacks each clear it.
        setState([this] { busy_ = true; });
        GarageFacade& app = AppScope::read<GarageFacade>(context());
        auto ask = app.readVin(vin);
        run<VinRead>(
            std::move(ask),
            [this](VinRead r) {
                setState([&] {
                    busy_ = false;
                    held_ = r;
                });
                // Called after the field has settled its own state, so the parent may react
                // freely; an empty onRead is allowed.
                if (r.ok && widget().args.onRead) widget().args.onRead(r);
            },
            [this](std::exception_ptr e) {
                // Cleared before the failure is sorted by type, so the field is usable again even
                // when neither handler below takes it.
                setState([this] { busy_ = false; });
                const AppLocalizations& texts = L10nX::l(context());
                try {
                    std::rethrow_exception(e);
                } catch (const NetworkException&) {
                    setState([&] { error_ = texts.vnOffline(); });
                } catch (const ApiException& api) {
                    setState([&] { error_ = errorText(texts, api); });
                }
                // Other failures pass on.
            });
    }

    bool open_ = false;
    bool busy_ = false;
    std::shared_ptr<tk::TextEditingController> input_ = std::make_shared<tk::TextEditingController>();
    std::optional<VinRead> held_;
    // Holds the result of the local check or of a failed call. Typing does not clear it; the next
    // read() does.
    std::optional<QString> error_;
};

}  // namespace

std::unique_ptr<tk::StateBase> VinField::createState() const { return std::make_unique<VinFieldState>(); }

}  // namespace mer
