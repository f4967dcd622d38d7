#pragma once
// The scope every screen reads the application's state through. `of` makes
// the reading widget rebuild on every notification of the controller; `read`
// does not (for callbacks and one-off reads).
#include "lib/controller/app_controller.h"
#include "toolkit/framework.h"
#include "toolkit/notifier.h"

#include <memory>

namespace mer {

// The controller seen as a toolkit listenable. A tree that outlives the
// controller (a test's) may still remove its listeners safely.
class ControllerListenable : public tk::Listenable {
public:
    explicit ControllerListenable(AppController& app) : app_(&app), alive_(app.lifetime()) {}
    tk::ListenerId addListener(std::function<void()> fn) override {
        return alive_.expired() ? 0 : app_->addListener(std::move(fn));
    }
    void removeListener(tk::ListenerId id) override {
        if (!alive_.expired()) app_->removeListener(id);
    }
    AppController& app() const { return *app_; }
    bool alive() const { return !alive_.expired(); }

private:
    AppController* app_;
    std::weak_ptr<const void> alive_;
};

class AppScope : public tk::InheritedNotifier<ControllerListenable> {
public:
    struct Args {
        std::shared_ptr<ControllerListenable> app;
        tk::WidgetPtr child;
        tk::Key key;
    };
    explicit AppScope(Args a);
    // Convenience: wraps the controller (which must outlive the scope).
    AppScope(AppController& app, tk::WidgetPtr child);

    // The controller; the calling widget rebuilds when it notifies.
    static AppController& of(tk::BuildContext& context);
    // The controller, without listening.
    static AppController& read(tk::BuildContext& context);
    // Null when no scope is above.
    static AppController* maybeRead(tk::BuildContext& context);
};

}  // namespace mer
