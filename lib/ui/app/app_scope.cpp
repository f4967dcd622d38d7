#include "lib/ui/app/app_scope.h"

#include <stdexcept>

namespace mer {

AppScope::AppScope(Args a)
    : tk::InheritedNotifier<ControllerListenable>(std::move(a.key), std::move(a.app), std::move(a.child)) {}

namespace {

// One listenable per controller, so a rebuilt scope over the same controller
// is the same scope to its dependents (they are not all rebuilt).
std::shared_ptr<ControllerListenable> listenableOf(AppController& app) {
    static std::weak_ptr<ControllerListenable> last;
    if (auto kept = last.lock(); kept && &kept->app() == &app && kept->alive()) return kept;
    auto made = std::make_shared<ControllerListenable>(app);
    last = made;
    return made;
}

}  // namespace

AppScope::AppScope(AppController& app, tk::WidgetPtr child)
    : AppScope(Args{.app = listenableOf(app), .child = std::move(child), .key = {}}) {}

AppController& AppScope::of(tk::BuildContext& context) {
    const AppScope* scope = context.dependOn<AppScope>();
    if (!scope) throw std::logic_error("AppScope::of: no AppScope above this widget");
    return scope->notifier()->app();
}

AppController& AppScope::read(tk::BuildContext& context) {
    AppController* app = maybeRead(context);
    if (!app) throw std::logic_error("AppScope::read: no AppScope above this widget");
    return *app;
}

AppController* AppScope::maybeRead(tk::BuildContext& context) {
    const AppScope* scope = context.read<AppScope>();
    return scope ? &scope->notifier()->app() : nullptr;
}

}  // namespace mer
