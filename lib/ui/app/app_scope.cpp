#include "lib/ui/app/app_scope.h"

#include "lib/controller/app_controller.h"

#include <stdexcept>

namespace mer {

ControllerListenable::ControllerListenable(AppController& app)
    : app_(&app), facade_(&app), alive_(app.lifetime()) {}

tk::ListenerId ControllerListenable::addListener(std::function<void()> fn) {
    return alive_.expired() ? 0 : app_->addListener(std::move(fn));
}

void ControllerListenable::removeListener(tk::ListenerId id) {
    if (!alive_.expired()) app_->removeListener(id);
}

AppScope::AppScope(Args a)
    : tk::InheritedNotifier<ControllerListenable>(std::move(a.key), std::move(a.app), std::move(a.child)) {}

namespace app_scope_impl {

// One listenable per controller, so a rebuilt scope over the same controller
// is the same scope to its dependents (they are not all rebuilt).
std::shared_ptr<ControllerListenable> listenableOf(AppController& app) {
    static std::weak_ptr<ControllerListenable> last;
    if (auto kept = last.lock(); kept && &kept->app() == &app && kept->alive()) return kept;
    auto made = std::make_shared<ControllerListenable>(app);
    last = made;
    return made;
}

}  // namespace app_scope_impl

AppScope::AppScope(AppController& app, tk::WidgetPtr child)
    : AppScope(Args{.app = app_scope_impl::listenableOf(app), .child = std::move(child), .key = {}}) {}

const ControllerListenable& AppScope::listened(tk::BuildContext& context) {
    const AppScope* scope = context.dependOn<AppScope>();
    if (!scope) throw std::logic_error("AppScope::of: no AppScope above this widget");
    return *scope->notifier();
}

const ControllerListenable& AppScope::reading(tk::BuildContext& context) {
    const ControllerListenable* found = find(context);
    if (!found) throw std::logic_error("AppScope::read: no AppScope above this widget");
    return *found;
}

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
