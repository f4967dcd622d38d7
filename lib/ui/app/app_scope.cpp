/*
 * Connects the controller's change signals to the widget tree. ControllerListenable wraps the
 * overall signal and one signal per area, each guarded by the controller's lifetime; AppScope
 * places one nested scope per area around its child. Listening lookups register the widget with
 * either the whole scope or a single area's scope, and then hand out the controller as the
 * requested facade. Plain reads take the same path without registering.
 */
#include "lib/ui/app/app_scope.h"

#include "lib/controller/app_controller.h"

#include <stdexcept>
#include <utility>

namespace mer {

namespace {

// A change signal of the controller (one area's, or every change), safe to
// leave after the controller is gone.
class AreaListenable final : public tk::Listenable {
public:
    AreaListenable(ChangeNotifier& changes, std::weak_ptr<const void> alive)
        : changes_(&changes), alive_(std::move(alive)) {}
    // Once the controller is gone, nothing is registered and the id is 0; removeListener then
    // ignores whatever id it gets, so changes_ is not touched after its owner has ended.
    tk::ListenerId addListener(std::function<void()> fn) override {
        return alive_.expired() ? 0 : changes_->addListener(std::move(fn));
    }
    void removeListener(tk::ListenerId id) override {
        if (!alive_.expired()) changes_->removeListener(id);
    }

private:
    ChangeNotifier* changes_;
    std::weak_ptr<const void> alive_;
};

template <AppArea Area>
tk::WidgetPtr areaScope(const ControllerListenable& app, tk::WidgetPtr child) {
    return AreaScope<Area>(app.areaChanges(Area), std::move(child));
}

}  // namespace

// every_ is built from alive_, so alive_ must stay declared before it in the class. The cast picks
// the controller's own signal, the one for every change.
ControllerListenable::ControllerListenable(AppController& app)
    : app_(&app), alive_(app.lifetime()),
      every_(std::make_shared<AreaListenable>(static_cast<ChangeNotifier&>(app), alive_)) {
    // The enum value is the array index, which is also how areaChanges looks an area up.
    for (AppArea area : kEveryArea)
        areas_[std::size_t(area)] = std::make_shared<AreaListenable>(app.areaChanges(area), alive_);
}

tk::ListenerId ControllerListenable::addListener(std::function<void()> fn) { return every_->addListener(std::move(fn)); }

void ControllerListenable::removeListener(tk::ListenerId id) { every_->removeListener(id); }

// The conversion to the facade needs the controller's full type, which the header only declares.
// The body therefore lives here, and each facade needs an explicit instantiation below; a new one
// without it fails at link time.
template <ScopeFacade Facade>
Facade& ControllerListenable::facade() const {
    return *app_;
}

template AppBasics& ControllerListenable::facade<AppBasics>() const;
template GarageFacade& ControllerListenable::facade<GarageFacade>() const;
template AccountFacade& ControllerListenable::facade<AccountFacade>() const;
template AssistantFacade& ControllerListenable::facade<AssistantFacade>() const;
template DiagnosisFacade& ControllerListenable::facade<DiagnosisFacade>() const;
template DriveFacade& ControllerListenable::facade<DriveFacade>() const;
template HomeFacade& ControllerListenable::facade<HomeFacade>() const;
template LogFacade& ControllerListenable::facade<LogFacade>() const;
template ObdFacade& ControllerListenable::facade<ObdFacade>() const;
template SettingsFacade& ControllerListenable::facade<SettingsFacade>() const;
template SharingFacade& ControllerListenable::facade<SharingFacade>() const;
template ShopFacade& ControllerListenable::facade<ShopFacade>() const;
template WiringFacade& ControllerListenable::facade<WiringFacade>() const;
template AppFacade& ControllerListenable::facade<AppFacade>() const;

// a.app is copied, not moved, because it is used twice here: as the notifier and to build the area
// scopes.
AppScope::AppScope(Args a)
    : tk::InheritedNotifier<ControllerListenable>(std::move(a.key), a.app, withAreas(a.app, std::move(a.child))) {}

namespace app_scope_impl {

// One listenable per controller, so a rebuilt scope over the same controller
// is the same scope to its dependents (they are not all rebuilt).
std::shared_ptr<ControllerListenable> listenableOf(AppController& app) {
    // Weak, so the cache does not keep a listenable alive by itself. It remembers just one:
    // alternating between two controllers makes a new listenable each time.
    static std::weak_ptr<ControllerListenable> last;
    // The address alone is not enough, since a new controller can occupy the memory of a destroyed
    // one; alive() rules that out.
    if (auto kept = last.lock(); kept && &kept->app() == &app && kept->alive()) return kept;
    auto made = std::make_shared<ControllerListenable>(app);
    last = made;
    return made;
}

}  // namespace app_scope_impl

AppScope::AppScope(AppController& app, tk::WidgetPtr child)
    : AppScope(Args{.app = app_scope_impl::listenableOf(app), .child = std::move(child), .key = {}}) {}

// The areas' scopes, one inside the other, always in this order, so a
// rebuilt AppScope keeps their elements (and, over the same listenables,
// their dependents are not rebuilt).
tk::WidgetPtr AppScope::withAreas(const std::shared_ptr<ControllerListenable>& app, tk::WidgetPtr child) {
    // Without a controller there are no signals to wrap, so the child is returned bare.
    if (!app) return child;
    const ControllerListenable& l = *app;
    // Built from the inside out: wiring ends up nearest the child and garage outermost.
    child = areaScope<AppArea::wiring>(l, std::move(child));
    child = areaScope<AppArea::shop>(l, std::move(child));
    child = areaScope<AppArea::sharing>(l, std::move(child));
    child = areaScope<AppArea::settings>(l, std::move(child));
    child = areaScope<AppArea::obd>(l, std::move(child));
    child = areaScope<AppArea::log>(l, std::move(child));
    child = areaScope<AppArea::home>(l, std::move(child));
    child = areaScope<AppArea::drive>(l, std::move(child));
    child = areaScope<AppArea::diagnosis>(l, std::move(child));
    child = areaScope<AppArea::assistant>(l, std::move(child));
    child = areaScope<AppArea::account>(l, std::move(child));
    return areaScope<AppArea::garage>(l, std::move(child));
}

// Registers the widget with the whole scope, so it rebuilds on every change.
const ControllerListenable& AppScope::listened(tk::BuildContext& context) {
    const AppScope* scope = context.dependOn<AppScope>();
    if (!scope) throw std::logic_error("AppScope::of: no AppScope above this widget");
    return *scope->notifier();
}

// The dependency on the area's scope was already made by the caller, and found tells whether that
// scope exists. The controller is then fetched with reading, because a listening lookup here would
// tie the widget to every change.
const ControllerListenable& AppScope::listenedArea(tk::BuildContext& context, bool found) {
    if (!found) throw std::logic_error("AppScope::of: no AppScope above this widget");
    return reading(context);
}

const ControllerListenable& AppScope::reading(tk::BuildContext& context) {
    const ControllerListenable* found = find(context);
    if (!found) throw std::logic_error("AppScope::read: no AppScope above this widget");
    return *found;
}

// Registers nothing. Null means no scope above, or one without a controller; reading turns that
// into an exception, while maybeRead passes it on.
const ControllerListenable* AppScope::find(tk::BuildContext& context) {
    const AppScope* scope = context.read<AppScope>();
    return scope ? scope->notifier().get() : nullptr;
}

AppController& AppScope::of(tk::BuildContext& context) { return listened(context).app(); }

AppController& AppScope::read(tk::BuildContext& context) { return reading(context).app(); }

AppController* AppScope::maybeRead(tk::BuildContext& context) {
    const ControllerListenable* found = find(context);
    return found ? &found->app() : nullptr;
}

}  // namespace mer
