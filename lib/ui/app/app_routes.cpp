/*
 * Answers questions from the controller's state at the moment of the call and turns route targets
 * into pages, keeping nothing but two references. The navigator may not be up, so page actions
 * look it up on each call and do nothing, or answer false, without it. Opening a page and
 * reporting an opened push are spawned, so their callers do not wait.
 */
#include "lib/ui/app/app_routes.h"

#include "lib/ui/account/need_account.h"
#include "lib/ui/app/route_table.h"
#include "runtime/time.h"

namespace mer {

AppRouteHost::AppRouteHost(AppController& app, tk::NavigatorKey& navigator) : app_(app), navigator_(navigator) {}

bool AppRouteHost::onboarded() const { return app_.onboarded(); }

bool AppRouteHost::navigatorUp() const { return navigator_.currentState() != nullptr; }

void AppRouteHost::popToFirst() {
    if (tk::NavigatorState* nav = navigator_.currentState()) nav->popUntilFirst();
}

void AppRouteHost::open(RouteTarget target) {
    tk::NavigatorState* nav = navigator_.currentState();
    if (!nav) return;
    // A target without a page opens nothing, as a link that matches no rule
    // does; the table logs it.
    const std::optional<AnyPage> page = pageOf(target);
    if (!page) return;
    auto pushed = nav->push(routeFor(*page));
    // push yields a task that lasts as long as the page, so it is awaited in the background. The
    // task goes in as a parameter, not a capture: parameters live in the coroutine's frame, while
    // the temporary closure is gone after this statement.
    rt::spawn([](rt::Task<std::optional<tk::NoResult>> t) -> rt::Task<void> { co_await std::move(t); }(std::move(pushed)));
}

void AppRouteHost::pushOpened(QString pushId) {
    // The id is a parameter for the same reason and is owned by the frame.
    rt::spawn([](AppController* app, QString id) -> rt::Task<void> {
        co_await app->pushOpened(id);
    }(&app_, std::move(pushId)));
}

// With no control present, nothing counts as switched off.
bool AppRouteHost::isOff(const QString& target) const {
    const std::optional<AppControl> control = app_.control();
    return control && control->isOff(target);
}

std::optional<QString> AppRouteHost::currentVehicleId() const {
    const auto v = app_.currentVehicle();
    return v ? std::optional<QString>(v->id) : std::nullopt;
}

bool AppRouteHost::hasVehicle(const QString& id) const {
    for (const Vehicle& v : app_.vehicles())
        if (v.id == id) return true;
    return false;
}

rt::Task<void> AppRouteHost::selectVehicle(QString id) {
    co_await app_.selectVehicle(std::move(id));
}

QString AppRouteHost::currentPowertrain() const { return app_.currentPowertrain().value_or(QString()); }

rt::Task<void> AppRouteHost::refreshUser() {
    co_await app_.refreshUser();
}

bool AppRouteHost::runsWorkshop() const { return app_.place().has_value(); }

bool AppRouteHost::shopMode() const { return app_.shopMode(); }

rt::Task<void> AppRouteHost::setShopMode(bool on) {
    co_await app_.setShopMode(on);
}

bool AppRouteHost::signedInMember() const { return app_.user() && !app_.user()->isGuest; }

// Without a navigator context no page can be shown, so the answer is false even for a signed-in
// member. The mer:: prefix is needed because this method's name hides the free function, whose
// default options open the page on registration.
rt::Task<bool> AppRouteHost::needAccount() {
    tk::BuildContext* ctx = navigator_.currentContext();
    if (!ctx) co_return false;
    const bool ok = co_await mer::needAccount(ctx->ref());
    co_return ok;
}

rt::Task<std::optional<SharedFile>> AppRouteHost::sharedFile() { co_return std::nullopt; }

// The day is the local one by the controller's clock, not a direct read of the system time.
std::tuple<int, int, int> AppRouteHost::today() const {
    const rt::LocalDate d = rt::localDate(app_.clock().now());
    return {d.year, d.month, d.day};
}

}  // namespace mer
