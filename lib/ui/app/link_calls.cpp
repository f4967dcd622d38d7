/*
 * Forwards the screens' workshop calls to the controller found through the scope, and hands back
 * its tasks. Calls read the scope without listening; only the repairs in progress can make the
 * caller rebuild. An invite is repacked into the screens' own type, and a typed link becomes a
 * function that can outlive the page it was typed on.
 */
#include "lib/ui/app/link_calls.h"

#include "lib/controller/app_controller.h"
#include "lib/core/links/app_links.h"
#include "lib/ui/app/app_routes.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/mervane_app.h"

#include <memory>

namespace mer {
namespace link_calls_impl {

// Takes the controller's task by value, so the coroutine owns it until the answer is there; a
// failure of that task passes through to the caller.
rt::Task<ShopInviteCard> inviteCard(rt::Task<AppController::ShopInvite> asked) {
    AppController::ShopInvite got = co_await std::move(asked);
    co_return ShopInviteCard{.card = std::move(got.card), .cars = std::move(got.cars), .shop = std::move(got.shop)};
}

// The routing keeps its host for as long as it runs (the account check
// may wait for the user).
rt::Task<void> follow(std::shared_ptr<AppRouteHost> host, QString link) {
    // The routing gets a plain reference, which stays good because the shared pointer is a
    // parameter and so lives in this coroutine's frame.
    co_await routeLink(*host, std::move(link));
}

}  // namespace link_calls_impl

const std::vector<ShopRepair>& activeRepairsOf(tk::BuildContext& context, bool listen) {
    return listen ? AppScope::of(context).activeRepairs() : AppScope::read(context).activeRepairs();
}

rt::Task<MyShops> loadMyShopsOf(tk::BuildContext& context) { return AppScope::read(context).loadMyShops(); }

rt::Task<std::vector<ShopRepair>> shopRepairsOf(tk::BuildContext& context) { return AppScope::read(context).shopRepairs(); }

rt::Task<std::vector<ShopCase>> ownerCasesOf(tk::BuildContext& context) { return AppScope::read(context).shopCases(false); }

rt::Task<MyShops> saveShopProfileOf(tk::BuildContext& context, rt::Json body) { return AppScope::read(context).saveShopProfile(std::move(body)); }

rt::Task<void> changeShopOf(tk::BuildContext& context, qint64 linkId, std::optional<bool> faults, std::optional<bool> records) {
    return AppScope::read(context).changeShop(linkId, faults, records);
}

rt::Task<qint64> matchShopCarOf(tk::BuildContext& context, qint64 linkId, qint64 carId, std::optional<QString> vehicleId) {
    return AppScope::read(context).matchShopCar(linkId, carId, std::move(vehicleId));
}

rt::Task<void> leaveShopOf(tk::BuildContext& context, qint64 linkId) { return AppScope::read(context).leaveShop(linkId); }

rt::Task<ShopCase> askShopOf(tk::BuildContext& context, qint64 linkId, QString text, QStringList codes, std::optional<QString> vehicleId) {
    return AppScope::read(context).askShop(linkId, std::move(text), std::move(codes), std::move(vehicleId));
}

rt::Task<ShopInviteCard> loadShopInviteOf(tk::BuildContext& context, QString code) {
    return link_calls_impl::inviteCard(AppScope::read(context).shopInvite(std::move(code)));
}

rt::Task<void> acceptShopInviteOf(tk::BuildContext& context, QString code, bool faults, bool records) {
    return AppScope::read(context).acceptShopInvite(std::move(code), faults, records);
}

std::function<void()> typedLinkOf(tk::BuildContext& context, const QString& text) {
    // The caller must test the function before calling it: an empty one throws when called.
    if (!isRoutedLink(text)) return {};
    // The host is made now, while the context is still there; the function returned never touches
    // the context.
    auto host = std::make_shared<AppRouteHost>(AppScope::read(context), appNavigatorKey());
    return [host, link = text.trimmed()] { rt::spawn(link_calls_impl::follow(host, link)); };
}

}  // namespace mer
