/*
 * Builds the workshop-first welcome page and runs the two flows behind its sign-in and register
 * buttons; the owner button only calls back to the parent. Both flows are coroutines that look up
 * their facades first, wait for an account prompt or a pushed page, and end in the shared
 * finishing step. Completing onboarding is the last step of that path. The sign-in flow also holds
 * a busy flag that switches off all three buttons while it runs.
 */
#include "lib/ui/start/desktop_welcome.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/account/account_fields.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"

namespace mer {

namespace {

// False both with no user at all and with a guest. The has_value() test must stay first, because
// the second half dereferences the optional.
bool member(const GarageFacade& app) { return app.user().has_value() && !app.user()->isGuest; }

// Finishes onboarding for a signed-in user: workshop mode when the user runs
// an open workshop, then onboarding complete.
rt::Task<void> finishIn(ShopFacade* app, AccountFacade* account) {
    // Read at the moment of finishing, not at the start of the flow, so a workshop that appeared
    // while the registration page was open counts too. Without a place the mode is left as it is.
    if (app->place().has_value()) {
        co_await app->setShopMode(true);
    }
    // Comes after the mode change because the start screen is shown only until onboarding is
    // complete. If setShopMode throws, this line is not reached and the user stays in onboarding.
    co_await account->completeOnboarding();
}

class WelcomeState : public tk::State<DesktopWelcome> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const MerLook look = MerLook::of(ctx);
        // While busy, each button gets an empty callback in place of its action, so a second press
        // cannot start another flow beside the running one.
        const bool off = busy_;

        std::vector<tk::WidgetPtr> col{
            tk::Align({.alignment = tk::Alignment::centerStart(), .child = BrandLogo({.size = 34})}),
            tk::SizedBox({.height = 24}),
            tk::Text(l.desktopWelcomeTitle(), {.style = text.displaySmall, .key = "desktop-title"}),
            tk::SizedBox({.height = 10}),
            tk::Text(l.desktopWelcomeBody(), {.style = text.bodyLarge.merge({.color = look.muted()})}),
            tk::SizedBox({.height = 28}),
            tk::FilledButton({.onPressed = off ? tk::VoidCallback() : [this] { signIn(); },
                              .icon = tk::Icon(merIcon(glyph::login)),  // sign in
                              .child = tk::Text(l.desktopSignIn()),
                              .key = "desktop-signin"}),
            tk::SizedBox({.height = 10}),
            tk::OutlinedButton({.onPressed = off ? tk::VoidCallback() : [this] { registerPlace(); },
                                .icon = tk::Icon(merIcon(glyph::store)),  // a shop
                                .child = tk::Text(l.desktopRegister()),
                                .key = "desktop-register"}),
            tk::SizedBox({.height = 6}),
            tk::TextButton({.onPressed = off ? tk::VoidCallback() : widget().args.onOwner,
                            .icon = tk::Icon(merIcon(glyph::directions_car)),  // a car
                            .child = tk::Text(l.desktopOwner()),
                            .key = "desktop-owner"}),
            tk::SizedBox({.height = 24}),
            tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                     .children = {tk::Icon(merIcon(glyph::info), {.size = 18, .color = look.muted()}),
                                  tk::SizedBox({.width = 8}),
                                  tk::Expanded(tk::Text(l.desktopNote(), {.style = text.bodySmall.merge({.color = look.muted()}),
                                                                          .key = "desktop-note"}))}}),
        };
        return tk::Scaffold(
            {.body = narrowScroll(480, tk::EdgeInsets::symmetric(24, 32), tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(col)}))});
    }

private:
    void signIn() {
        // Set before the flow starts, so the rebuild already shows the buttons switched off. Every
        // way out of signInFlow that leaves this page standing has to clear it again.
        setState([&] { busy_ = true; });
        run(signInFlow(context().ref(), token()));
    }

    rt::Task<void> signInFlow(tk::ContextRef ref, rt::LiveToken alive) {
        co_await rt::ownedBy(alive);
        // Facades and the message text are taken before the wait for the account, so the later
        // steps need no further lookup through ref.
        ShopFacade* app = &AppScope::read<ShopFacade>(*ref);
        AccountFacade* account = &AppScope::read<AccountFacade>(*ref);
        const QString noShop = L10nX::l(*ref).desktopNoShop();
        // Holds an error until the busy flag has been reset; success and failure then share the
        // same last lines.
        std::exception_ptr failure;
        try {
            auto guard = needAccount(ref, {.registerMode = false, .forShop = true});
            const bool ok = co_await std::move(guard);
            if (!ok) {
                // Backing out of the sign-in is not an error: the buttons come back and onboarding
                // stays open.
                setState([&] { busy_ = false; });
                co_return;
            }
            // The account is there but has no workshop. The user is told so and taken to the
            // registration page, and the flow waits until that page closes before it finishes.
            if (!app->place().has_value()) {
                showSnack(context(), noShop);
                auto page = pushRoute(context().ref(), RegisterPlacePage{});
                co_await std::move(page);
            }
            co_await finishIn(app, account);
        } catch (...) {
            failure = std::current_exception();
        }
        // Once onboarding is complete this page is gone and busy is not touched.
        setState([&] { busy_ = false; });
        // Rethrown only after the reset, so the error still reaches whoever runs this task while
        // the page is usable again.
        if (failure) std::rethrow_exception(failure);
    }

    void registerPlace() { run(registerFlow(context().ref(), token())); }

    rt::Task<void> registerFlow(tk::ContextRef ref, rt::LiveToken alive) {
        co_await rt::ownedBy(alive);
        ShopFacade* app = &AppScope::read<ShopFacade>(*ref);
        AccountFacade* account = &AppScope::read<AccountFacade>(*ref);
        auto page = pushRoute(ref, RegisterPlacePage{});
        co_await std::move(page);
        // The page's own result is not used. What counts is whether a non-guest user exists once
        // it has closed: someone who only looked and went back stays on this page with onboarding
        // open.
        if (!member(*app)) co_return;
        co_await finishIn(app, account);
    }

    bool busy_ = false;
};

}  // namespace

std::unique_ptr<tk::StateBase> DesktopWelcome::createState() const { return std::make_unique<WelcomeState>(); }

}  // namespace mer
