/*
 * Lets the user report that a part sits elsewhere on the wiring map or is absent from the car, and
 * sends that report. The page state holds the answers, build derives the whole form from them, and
 * the handlers change them through setState. Pressing send checks the zone, locks the button and
 * runs the facade's task. Success closes the route with true, which reaches the caller through
 * WiringFixScreen::open; failure leaves the form open as it was filled in. The two free functions
 * at the end tell whether a report may be made and put the part's present places into words.
 */
#include "lib/ui/wiring/fix_report_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/controller/facades/wiring_facade.h"
#include "lib/core/records/workshop_links.h"
#include "lib/core/wiring/wiring_fix_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/wiring/zone_picker.h"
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
namespace wiring_fix_screen_detail {

std::optional<qint64> wholeYear(const QString& text) { return yearOf(text); }

class FixState : public tk::State<WiringFixScreen> {
public:
    // Fills the year fields from the car before the first build. This must not move into build:
    // every setState would then write the car's years over what the user has typed.
    void initState() override {
        const wiring::WiringCar& car = widget().args.car;
        from_->setText(QString::number(car.yearFrom));
        to_->setText(QString::number(car.yearTo));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const WiringFixScreen::Args& a = widget().args;
        const AppLocalizations& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const MerLook look = MerLook::of(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const wiring::WiringBook* book = a.map->book;
        // Looks up a wording in the book. The map may come without a book, and then the key itself
        // is shown, so ui("fix_send") yields "fix_send" and the form stays usable.
        const auto ui = [book](const char* key) { return book ? book->ui(QString::fromLatin1(key)) : QString::fromLatin1(key); };

        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Text(a.part.name, {.style = text.titleLarge, .key = QStringLiteral("wc-part")}));
        col.push_back(tk::Text(a.carName, {.style = text.bodyMedium.merge({.color = look.muted()}), .key = QStringLiteral("wc-car")}));
        col.push_back(tk::Text(l.wcNowAt() + l.labelColon() + wiringPlacesText(*a.map, a.part, lang),
                               {.style = text.bodyMedium, .key = QStringLiteral("wc-now")}));

        // Both radio tiles share this handler and compare their own value with absent_, so exactly
        // one of them is selected; at the start absent_ is false and that is "wc-moved".
        const auto choose = [this](const bool& absent) { setState([&] { absent_ = absent; }); };
        col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                         .children = {tk::RadioListTile<bool>({.value = false,
                                                                                               .groupValue = absent_,
                                                                                               .onChanged = choose,
                                                                                               .title = tk::Text(ui("fix_moved")),
                                                                                               .subtitle = tk::Text(ui("fix_moved_sub")),
                                                                                               .key = QStringLiteral("wc-moved")}),
                                                                      tk::RadioListTile<bool>({.value = true,
                                                                                               .groupValue = absent_,
                                                                                               .onChanged = choose,
                                                                                               .title = tk::Text(ui("fix_absent")),
                                                                                               .subtitle = nullptr,
                                                                                               .key = QStringLiteral("wc-absent")})}}),
                                   .padding = tk::EdgeInsets::all(4)}));

        // A zone matters only for a moved part. Hiding the picker does not clear zone_, so
        // switching to absent and back brings the earlier pick up again; send leaves it out of a
        // report about an absent part.
        if (!absent_) {
            col.push_back(tk::Text(ui("fix_pick_zone"), {.style = text.titleSmall}));
            // The page scrolls, so the picker gets a fixed height instead of depending on the
            // height that the list offers it.
            col.push_back(tk::SizedBox({.height = 360,
                                        .child = WiringZonePicker({.map = a.map,
                                                                   .part = a.part,
                                                                   .chosen = zone_,
                                                                   .onPick = [this](const QString& z) { setState([&] { zone_ = z; }); },
                                                                   .key = {}})}));
            // zone_ holds the zone's id as the picker reports it; the readable name is looked up
            // in the map on each build.
            col.push_back(tk::Text(zone_ ? l.wcPicked(a.map->zoneName(*zone_)) : l.wcNoZone(),
                                   {.style = text.bodyMedium.merge({.fontWeight = 600}), .key = QStringLiteral("wc-zone")}));
        }

        col.push_back(tk::Text(ui("fix_years"), {.style = text.titleSmall}));
        // Keeps the "from" year to the left of the "to" year in right-to-left languages as well,
        // so the pair still reads as a span.
        col.push_back(tk::Directionality(
            {.textDirection = tk::TextDirection::ltr,
             .child = tk::Row({.spacing = 12,
                               .children = {tk::Expanded(yearField(from_, l.wcFrom(), "wc-from")),
                                            tk::Expanded(yearField(to_, l.wcTo(), "wc-to"))}})}));
        // Grows from one to three lines as text comes in. The Enter key adds a line here and does
        // not submit the form.
        col.push_back(tk::TextField({.controller = note_,
                                     .decoration = {.labelText = ui("fix_note")},
                                     .keyboardType = tk::TextInputType::multiline,
                                     .textInputAction = tk::TextInputAction::newline,
                                     .maxLines = 3, .minLines = 1,
                                     .maxLength = 300,
                                     .key = QStringLiteral("wc-note")}));

        col.push_back(tk::Text(ui("fix_photo"), {.style = text.titleSmall}));
        // Shows either the two ways to get a photo or the photo with its remove button. To replace
        // a photo the user drops it first, which brings the two buttons back.
        if (!photo_) {
            col.push_back(tk::Wrap({.spacing = 8,
                                    .runSpacing = 8,
                                    .children = {tk::FilledButton::tonal({.onPressed = [this] { run(pick(tk::PictureSource::camera)); },
                                                                          .icon = tk::Icon(merIcon(glyph::photo_camera), {.size = 18}),
                                                                          .child = tk::Text(l.wcTakePhoto()),
                                                                          .key = QStringLiteral("wc-camera")}),
                                                 tk::OutlinedButton({.onPressed = [this] { run(pick(tk::PictureSource::gallery)); },
                                                                     .icon = tk::Icon(merIcon(glyph::photo_library), {.size = 18}),
                                                                     .child = tk::Text(l.wcPickPhoto()),
                                                                     .key = QStringLiteral("wc-gallery")})}}));
        } else {
            // The preview is cropped to 96 by 72 by the cover fit. This affects the display alone:
            // photo_ keeps the picked bytes, and those are what send passes on.
            col.push_back(tk::Row({.spacing = 12,
                                   .children = {tk::SizedBox({.width = 96,
                                                              .height = 72,
                                                              .child = tk::ShapedBox({.shape = tk::ShapeBorder::rounded(tk::Radii::all(10)),
                                                                                      .clip = true,
                                                                                      .child = tk::Image::memory(*photo_, {.fit = tk::BoxFit::cover})}),
                                                              .key = QStringLiteral("wc-photo")}),
                                                tk::TextButton({.onPressed = [this] { setState([&] { photo_.reset(); }); },
                                                                .icon = tk::Icon(merIcon(glyph::delete_), {.size = 18}),
                                                                .child = tk::Text(l.wcDropPhoto()),
                                                                .key = QStringLiteral("wc-drop")})}}));
        }
        col.push_back(tk::Text(ui("fix_private"), {.style = text.bodySmall.merge({.color = look.muted()}), .key = QStringLiteral("wc-private")}));

        tk::VoidCallback send;
        // The callback stays empty while a report is under way, so a second tap cannot send it
        // twice. The local variable send hides the method of that name, hence the explicit this->.
        if (!sending_) send = [this] { this->send(); };
        // Spinner and icon are both 18 wide, so the button does not change its size when sending
        // starts. The casts give the two branches the common type that the conditional operator
        // needs.
        tk::WidgetPtr icon = sending_ ? tk::WidgetPtr(tk::SizedBox({.width = 18,
                                                                    .height = 18,
                                                                    .child = tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18})}))
                                      : tk::WidgetPtr(tk::Icon(merIcon(glyph::send), {.size = 18}));
        col.push_back(tk::FilledButton({.onPressed = std::move(send), .icon = icon, .child = tk::Text(ui("fix_send")), .key = QStringLiteral("wc-send")}));

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(ui("fix_title"))}),
                             .body = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 24},
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 14,
                                                                            .children = std::move(col)})},
                                                   .key = QStringLiteral("wc-list")})});
    }

private:
    static tk::WidgetPtr yearField(std::shared_ptr<tk::TextEditingController> controller, const QString& label, const char* key) {
        return NumberField({.controller = std::move(controller), .label = label, .maxLength = 4, .key = QString::fromLatin1(key)});
    }

    // Waits for the camera or the gallery and stores the picture. Backing out yields no bytes and
    // ends here, before photo_ is touched.
    rt::Task<void> pick(tk::PictureSource source) {
        std::optional<QByteArray> bytes = co_await pickPhoto(context(), source);
        if (!bytes) co_return;
        setState([&] { photo_ = std::move(bytes); });
    }

    // Checks the form, sets sending_ and hands the task to run with one handler for success and
    // one for failure. Each handler has to clear sending_, or the button would stay locked.
    void send() {
        const AppLocalizations& l = L10nX::l(context());
        // A moved part needs its new zone, an absent one does not. With "moved" chosen and nothing
        // picked, the user gets a message and sending_ stays false, so the button keeps working.
        // Years and note are not checked here.
        if (!absent_ && !zone_) {
            showSnack(context(), l.wcNeedZone());
            return;
        }
        // Set before the facade is called, so that the next build already shows the spinner and a
        // button without a callback.
        setState([&] { sending_ = true; });
        WiringFacade& app = AppScope::read<WiringFacade>(context());
        const WiringFixScreen::Args& a = widget().args;
        // An absent part is sent without a zone even if zone_ still holds a pick from before the
        // switch. Because of the check above a moved part does have one, so the last argument
        // alone tells the two reports apart.
        auto work = app.sendWiringFix(a.car, note_->text(), a.part.id, photo_, wholeYear(from_->text()), wholeYear(to_->text()),
                                      absent_ ? std::nullopt : zone_);
        run(std::move(work),
            [this] {
                // Needs no setState, as the page is closed a few lines further down.
                sending_ = false;
                const wiring::WiringBook* book = widget().args.map->book;
                // Shown before the pop, while this state's context still belongs to an open route.
                showSnack(context(), book ? book->ui(QStringLiteral("fix_sent")) : QStringLiteral("fix_sent"));
                // The value true marks a sent report; leaving the page by going back gives the
                // caller of open an empty optional.
                tk::Navigator::pop<bool>(context(), true);
            },
            [this](std::exception_ptr e) {
                // The error is turned into words for the user. Zone, photo, note and years are
                // left alone, so pressing send again repeats the same report.
                showSnack(context(), shopErrorText(L10nX::l(context()), e));
                setState([&] { sending_ = false; });
            });
    }

    bool absent_ = false;
    std::optional<QString> zone_;
    std::optional<QByteArray> photo_;
    bool sending_ = false;
    // The controllers belong to the state and are not made in build, so typed text survives each
    // rebuild.
    std::shared_ptr<tk::TextEditingController> note_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> from_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> to_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace wiring_fix_screen_detail

std::unique_ptr<tk::StateBase> WiringFixScreen::createState() const { return std::make_unique<wiring_fix_screen_detail::FixState>(); }

// Takes args by value, so the coroutine's frame owns them; context is only a reference and has to
// stay valid while the task uses it. The bool in pageRoute and push must match the pop<bool> in
// send.
rt::Task<std::optional<bool>> WiringFixScreen::open(tk::BuildContext& context, Args args) {
    tk::RoutePtr route = tk::pageRoute<bool>(std::make_shared<WiringFixScreen>(std::move(args)), QStringLiteral("WiringFixScreen"));
    co_return co_await tk::Navigator::push<bool>(context, std::move(route));
}

// Only collects the three facts from the facade; the rule itself is the function in wiring. The
// prefix is needed to tell that function from this one of the same name.
bool wiringMayFix(ShopFacade& app) { return wiring::wiringMayFix(app.user(), app.atShop(), app.place()); }

// Keeps the order of part.places. A part without places gives an empty text, so the form's "now
// at" line then ends after the colon.
QString wiringPlacesText(const wiring::WiringMap& map, const wiring::WiringPart& part, const QString& lang) {
    QStringList items;
    for (const wiring::WiringPlace& place : part.places) {
        // Without a book the raw key stands in for the wording, as in the form's own texts.
        const QString how = map.book ? map.book->how(place.how) : place.how;
        items << map.zoneName(place.zone) + QStringLiteral(" (") + how + u')';
    }
    return items.join(listSeparator(lang));
}

}  // namespace mer
