/*
 * Lets the owner ask for a workshop or parts shop to be opened, or shows how that place stands.
 * build picks the view from the user alone: a signed-in account that has a shop gets the state
 * card, others get the form. send() checks the name, asks for an account and then sends the
 * request; it never switches the view itself, which follows from the user in GarageFacade. The
 * form's choices live in the state, so they outlast a rebuild.
 */
#include "lib/ui/workshop/register_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/records/garage.h"
#include "lib/core/workshop/lenient.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/place_calls.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace register_place_impl {

// Trims the text and turns a blank one into nothing: "  Kiel " gives "Kiel", three spaces give
// nullopt. send() uses it to test the name and to leave out an empty city or phone.
std::optional<QString> given(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

class RegisterState : public tk::State<RegisterPlaceScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const std::optional<UserInfo>& user = app.user();
        // The checks run in this order so that neither optional is read while empty; a guest gets
        // the form even if a shop is set. *user->shop below is reached only when all three hold.
        const bool stateView = user && !user->isGuest && user->shop;
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.gwIRun())}),
                             .body = tk::ListView({.padding = tk::EdgeInsetsDirectional{.start = 16, .top = 8, .end = 16, .bottom = 28},
                                                   .children = djPageColumn(ctx, stateView ? state(ctx, *user->shop) : form(ctx))})});
    }

private:
    // While sending_ is set the send button gets an empty callback, which blocks a second request.
    // The phone field is laid out left to right whatever the language.
    std::vector<tk::WidgetPtr> form(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        return {tk::Text(l.gwIRunHint(), {.style = text.bodyLarge}),
                tk::SizedBox({.height = 14}),
                tk::SegmentedButton<QString>({.segments = {{.value = QStringLiteral("workshop"), .label = l.gwTypeShop(), .icon = tk::Icon(merIcon(glyph::build))},
                                                           {.value = QStringLiteral("parts"), .label = l.gwTypeParts(), .icon = tk::Icon(merIcon(glyph::shopping_cart))}},
                                              .selected = {kind_},
                                              .onSelectionChanged = [this](const std::set<QString>& picked) {
                                                  // An empty pick is ignored, so kind_ stays either
                                                  // "workshop" or "parts".
                                                  if (!picked.empty()) setState([&] { kind_ = *picked.begin(); });
                                              },
                                              .keyPrefix = QStringLiteral("place-kind"),
                                              .key = "place-kind"}),
                tk::SizedBox({.height = 14}),
                tk::TextField({.controller = name_, .decoration = {.labelText = l.gwPlaceName()}, .maxLength = 120, .key = "place-name"}),
                tk::TextField({.controller = city_, .decoration = {.labelText = l.gwCity()}, .maxLength = 80, .key = "place-city"}),
                tk::TextField({.controller = phone_,
                               .decoration = {.labelText = l.gwPhone()},
                               .keyboardType = tk::TextInputType::phone,
                               .textDirection = tk::TextDirection::ltr,
                               .maxLength = 30,
                               .key = "place-phone"}),
                tk::SizedBox({.height = 6}),
                tk::FilledButton({.onPressed = sending_ ? tk::VoidCallback{} : [this] { run(send()); }, .child = tk::Text(l.gwAskOpen()), .key = "place-send"}),
                tk::SizedBox({.height = 8}),
                tk::Text(l.gwApprovalNote(), {.style = text.bodySmall})};
    }

    std::vector<tk::WidgetPtr> state(tk::BuildContext& ctx, const MyPlace& shop) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const bool open = shop.status == u"verified";
        // A status other than verified or pending, even one not known here, reads as stopped.
        const QString line = open ? l.gwPlaceOpen() : shop.status == u"pending" ? l.gwPlaceWaits() : l.gwPlaceStopped();
        std::vector<tk::WidgetPtr> out{SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                                         .spacing = 4,
                                                                         .children = {tk::Text(autoIsolate(shop.name), {.style = text.titleLarge}),
                                                                                      tk::Text(line, {.style = text.bodyMedium, .key = "place-state"})}}),
                                                    .key = "place-card"})};
        // Only an open place offers the way into workshop mode; otherwise the button asks for the
        // user again, since the status shown comes from there.
        if (open)
            out.push_back(tk::FilledButton({.onPressed = [this] { goToShop(); },
                                            .icon = tk::Icon(merIcon(glyph::build)),
                                            .child = tk::Text(l.gwToShop()),
                                            .key = "place-go"}));
        else
            out.push_back(tk::OutlinedButton({.onPressed = [this] { run(refreshUserOf(context())); }, .child = tk::Text(l.gwRefresh()), .key = "place-refresh"}));
        return out;
    }

    void goToShop() {
        // The pages above the root are popped before the mode changes, so this screen is not left
        // lying over the workshop app, which is a root page of its own.
        tk::Navigator::popUntilFirst(context());
        run(AppScope::read<ShopFacade>(context()).setShopMode(true));
    }

    rt::Task<void> send() {
        const auto& l = L10nX::l(context());
        const std::optional<QString> name = given(name_->text());
        // The name is tested before the account step, so a blank one does not lead to a sign-in
        // first.
        if (!name) {
            showSnack(context(), l.gwNeedName());
            co_return;
        }
        auto asked = needAccount(context().ref(), {.forShop = true});
        const bool signedIn = co_await std::move(asked);
        if (!signedIn) co_return;
        // Set only once there is an account: someone who backs out of that step finds the button
        // still usable.
        setState([&] { sending_ = true; });
        const std::optional<QString> city = given(city_->text());
        std::optional<QString> phone = given(phone_->text());
        // A number typed in other digits is sent in Latin ones, ٠٣٠ as 030; a missing one stays
        // missing.
        if (phone) phone = latinDigits(*phone);
        std::exception_ptr failure;
        try {
            co_await askForPlaceOf(context(), *name, kind_, city, phone);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        // The localizations are looked up again because the language may have changed during the
        // waits; l from the top is used only before the first of them. Success shows no message
        // here.
        if (failure) showSnack(context(), shopErrorText(L10nX::l(context()), failure));
        // Reached after success and after a caught failure alike, so the button works again; what
        // was typed stays in the fields.
        setState([&] { sending_ = false; });
    }

    // Handed to askForPlaceOf as it stands, so it holds a segment's value, not its label.
    QString kind_ = QStringLiteral("workshop");
    bool sending_ = false;
    // The controllers belong to the state and are shared with the fields, so typed text is kept
    // when the form is built anew.
    std::shared_ptr<tk::TextEditingController> name_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> city_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> phone_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace register_place_impl

std::unique_ptr<tk::StateBase> RegisterPlaceScreen::createState() const { return std::make_unique<register_place_impl::RegisterState>(); }

}  // namespace mer
