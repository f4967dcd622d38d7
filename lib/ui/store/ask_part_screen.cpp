/*
 * Builds a form for requesting one part and sends it through the HomeFacade. What the user enters
 * lives in AskState: two text controllers, a quantity, an optional photo and a switch for the car.
 * The callbacks change that state through setState, and build draws the form again from it. The
 * send button runs send, which checks the part name, gathers the values and calls askForPart.
 * Success swaps this page for the orders page, while a failure leaves the form filled in for
 * another try.
 */
#include "lib/ui/store/ask_part_screen.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/store/shop_parts.h"
#include "toolkit/controls.h"
#include "toolkit/image.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace ask_part_detail {

// Two flags steer the form around sending. tried_ turns on the error under the name field, and
// busy_ takes the handler off the send button while a request is running.
class AskState : public tk::State<AskPartScreen> {
public:
    // The query given to the widget is only a starting text. It goes into the controller once, so
    // later rebuilds do not overwrite what the user types.
    void initState() override { what_->setText(widget().query); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        HomeFacade& app = AppScope::of<HomeFacade>(ctx);
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const std::optional<StoreCar> car = shopCar(app, ctx);
        // The required error needs both tried_ and a name that is blank after trimming, so a page
        // just opened with no query shows no error before the first send. The quantity callback
        // clamps whatever the stepper reports to 1 to 50: 0 becomes 1 and 60 becomes 50.
        std::vector<tk::WidgetPtr> col{
            tk::TextField({.controller = what_,
                           .decoration = {.labelText = l.stAskWhat(),
                                          .errorText = tried_ && what_->text().trimmed().isEmpty() ? std::optional<QString>(l.validationRequired()) : std::nullopt},
                           .maxLength = 120,
                           .key = QStringLiteral("ask-what")}),
            tk::TextField({.controller = note_,
                           .decoration = {.labelText = l.stAskNote()},
                           .keyboardType = tk::TextInputType::multiline,
                           .textInputAction = tk::TextInputAction::newline,
                           .maxLines = 5, .minLines = 2,
                           .maxLength = 500,
                           .key = QStringLiteral("ask-note")}),
            tk::Row({.spacing = 12,
                     .children = {tk::Expanded(tk::Text(l.stQty(), {.style = text.titleMedium})),
                                  QtyStepper(ctx, {.qty = qty_,
                                                   .max = 50,
                                                   .onChanged = [this](qint64 q) { setState([&] { qty_ = std::clamp<qint64>(q, 1, 50); }); },
                                                   .keyPrefix = QStringLiteral("ask")})}}),
            tk::Text(l.stAskPhoto(), {.style = text.titleSmall})};
        // The photo area has two forms, chosen by image_. Without a photo it offers camera and
        // gallery, which both go through pick and differ only in the source. With one it shows the
        // preview and a button that resets image_, which brings the two choices back. The preview
        // dereferences image_, so it must stay in the branch where a value exists.
        if (!image_) {
            col.push_back(tk::Wrap({.spacing = 8,
                                    .runSpacing = 8,
                                    .children = {tk::OutlinedButton({.onPressed = [this] { run(pick(tk::PictureSource::camera)); },
                                                                     .icon = tk::Icon(merIcon(glyph::camera), {.size = 18}),
                                                                     .child = tk::Text(l.photoCamera()),
                                                                     .key = QStringLiteral("ask-camera")}),
                                                 tk::OutlinedButton({.onPressed = [this] { run(pick(tk::PictureSource::gallery)); },
                                                                     .icon = tk::Icon(merIcon(glyph::photo_library), {.size = 18}),
                                                                     .child = tk::Text(l.photoGallery()),
                                                                     .key = QStringLiteral("ask-gallery")})}}));
        } else {
            col.push_back(tk::SizedBox({.height = 180,
                                        .child = tk::Stack({.fit = tk::StackFit::expand,
                                                            .children = {tk::ShapedBox({.shape = tk::ShapeBorder::rounded(tk::Radii::all(20)),
                                                                                        .clip = true,
                                                                                        .child = tk::Image::memory(*image_, {.fit = tk::BoxFit::cover})}),
                                                                         tk::Positioned({.top = 6,
                                                                                         .end = 6,
                                                                                         .child = tk::IconButton({.icon = tk::Icon(merIcon(glyph::close)),
                                                                                                                  .onPressed = [this] { setState([&] { image_.reset(); }); },
                                                                                                                  .tooltip = l.delete_(),
                                                                                                                  .filled = true,
                                                                                                                  .key = QStringLiteral("ask-photo-drop")})})}}),
                                        .key = QStringLiteral("ask-photo")}));
        }
        // The switch is drawn only when shopCar gives a car. forCar_ keeps its value, true at the
        // start, even while the switch is not shown.
        if (car)
            col.push_back(tk::SwitchListTile({.value = forCar_,
                                              .onChanged = [this](bool on) { setState([&] { forCar_ = on; }); },
                                              .title = tk::Text(l.stAskForCar(car->title)),
                                              .subtitle = tk::Text(l.stForCarHint()),
                                              .key = QStringLiteral("ask-car")}));
        // While busy_ is set the callback stays empty, so a second tap cannot send the same
        // request twice. The lambda needs this-> because the local variable hides the method of
        // the same name.
        tk::VoidCallback send;
        if (!busy_) send = [this] { this->send(); };
        col.push_back(tk::FilledButton({.onPressed = std::move(send),
                                        .icon = tk::Icon(merIcon(glyph::send), {.size = 18}),
                                        .child = tk::Text(l.stAskSend()),
                                        .key = QStringLiteral("ask-send")}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.stAskTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 24},
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 14,
                                                                            .children = std::move(col)})}})});
    }

private:
    // Waits for the picker and stores the bytes. When it returns nothing the state is left alone,
    // so image_ stays as it was.
    rt::Task<void> pick(tk::PictureSource source) {
        std::optional<QByteArray> bytes = co_await pickPhoto(context(), source);
        if (!bytes) co_return;
        setState([&] { image_ = std::move(bytes); });
    }

    // tried_ is set before the name is checked, so that the early return still causes a rebuild
    // that shows the error. A name of only spaces trims to empty and stops here, before busy_ is
    // set and before anything is sent.
    void send() {
        setState([&] { tried_ = true; });
        const QString what = what_->text().trimmed();
        if (what.isEmpty()) return;
        setState([&] { busy_ = true; });
        HomeFacade& app = AppScope::read<HomeFacade>(context());
        const QString note = note_->text().trimmed();
        // The vehicle id is optional. It is filled in only if the switch is on, a current vehicle
        // exists and its dirty flag is off. In the other cases the request still goes out, just
        // without a vehicle.
        std::optional<QString> vehicleId;
        if (forCar_)
            if (const auto v = app.currentVehicle(); v && !v->dirty) vehicleId = v->id;
        // A blank note is passed as no value rather than as an empty string. The two callbacks
        // that follow handle the outcome, and both clear busy_.
        run(app.askForPart(what, qty_, note.isEmpty() ? std::nullopt : std::optional<QString>(note), vehicleId, image_),
            [this] {
                busy_ = false;
                showSnack(context(), L10nX::l(context()).stAskSent());
                run(replaceRoute(context().ref(), OrdersPage{}));
            },
            [this](std::exception_ptr e) {
                // The controllers, quantity and photo are not touched on failure, so the user can
                // send again without retyping. Clearing busy_ inside setState rebuilds the page
                // and gives the button its handler back.
                showSnack(context(), shopError(context(), e));
                setState([&] { busy_ = false; });
            });
    }

    std::shared_ptr<tk::TextEditingController> what_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> note_ = std::make_shared<tk::TextEditingController>();
    // Stays within 1 to 50, because the stepper callback clamps before it assigns.
    qint64 qty_ = 1;
    bool forCar_ = true;
    // No value means no photo was chosen, and it is passed to askForPart in that form.
    std::optional<QByteArray> image_;
    // Set by the first send and not cleared again, so the name check stays visible for the rest of
    // this page's life.
    bool tried_ = false;
    bool busy_ = false;
};

}  // namespace ask_part_detail

std::unique_ptr<tk::StateBase> AskPartScreen::createState() const { return std::make_unique<ask_part_detail::AskState>(); }

}  // namespace mer
