/*
 * Checks the signed-in state, shows the account page if needed and checks the same state again, so
 * the page's own result is ignored.
 */
#include "lib/ui/account/need_account.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/ui/account/account_screen.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"

namespace mer {

namespace {
bool signedInMember(const GarageFacade& app) { return app.user().has_value() && !app.user()->isGuest; }
}  // namespace

rt::Task<bool> needAccount(tk::ContextRef context, NeedAccountOptions options) {
    if (!context) co_return false;
    GarageFacade* app = &AppScope::read<GarageFacade>(*context);
    if (signedInMember(*app)) co_return true;
    // The application can end while the page is open. This weak handle is tested after the wait,
    // before the raw pointer is used again.
    const std::weak_ptr<const void> appAlive = app->appLifetime();
    // Whatever the page answers, what counts is the sign-in it leaves behind.
    auto page = pushRoute(context, AccountPage{.registerMode = options.registerMode, .forShop = options.forShop});
    co_await std::move(page);
    if (appAlive.expired()) co_return false;
    co_return signedInMember(*app);
}

}  // namespace mer
