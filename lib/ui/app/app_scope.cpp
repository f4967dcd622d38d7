#include "lib/ui/app/app_scope.h"

#include <stdexcept>

namespace mer {

AppScope::AppScope(Args a)
    : tk::InheritedNotifier<ControllerListenable>(std::move(a.key), std::move(a.app), std::move(a.child)) {}

AppScope::AppScope(AppController& app, tk::WidgetPtr child)
    : AppScope(Args{.app = std::make_shared<ControllerListenable>(app), .child = std::move(child), .key = {}}) {}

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
