#pragma once
// The scope every screen reaches the application through. A screen asks for
// the areas it uses: `of<GarageFacade>(context)` makes the reading widget
// rebuild on every notification of the controller; `read<GarageFacade>` does
// not (for callbacks and one-off reads). AppFacade, every area in one, is the
// root's (lib/ui/app): a screen takes the areas it uses.
//
// The controller itself (of(), read() without an area) is for the start-up and
// the root widgets in lib/ui/app only; screens see the facades.
#include "lib/controller/facades/app_facade.h"
#include "toolkit/framework.h"
#include "toolkit/notifier.h"

#include <memory>
#include <type_traits>

namespace mer {

class AppController;

// The controller seen as a toolkit listenable. A tree that outlives the
// controller (a test's) may still remove its listeners safely.
class ControllerListenable : public tk::Listenable {
public:
    explicit ControllerListenable(AppController& app);
    tk::ListenerId addListener(std::function<void()> fn) override;
    void removeListener(tk::ListenerId id) override;
    AppController& app() const { return *app_; }
    AppFacade& facade() const { return *facade_; }
    bool alive() const { return !alive_.expired(); }

private:
    AppController* app_;
    AppFacade* facade_;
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

    // One area of the application (GarageFacade, DiagnosisFacade, ... or
    // AppFacade); the calling widget rebuilds when the controller notifies.
    template <typename Area>
        requires std::is_base_of_v<Area, AppFacade>
    static Area& of(tk::BuildContext& context) {
        return listened(context).facade();
    }
    // One area, without listening.
    template <typename Area>
        requires std::is_base_of_v<Area, AppFacade>
    static Area& read(tk::BuildContext& context) {
        return reading(context).facade();
    }
    // One area, or null when no scope is above.
    template <typename Area>
        requires std::is_base_of_v<Area, AppFacade>
    static Area* maybeRead(tk::BuildContext& context) {
        const ControllerListenable* found = find(context);
        return found ? static_cast<Area*>(&found->facade()) : nullptr;
    }

    // The controller (lib/ui/app only); of() listens, read() does not.
    static AppController& of(tk::BuildContext& context);
    static AppController& read(tk::BuildContext& context);
    static AppController* maybeRead(tk::BuildContext& context);

private:
    static const ControllerListenable& listened(tk::BuildContext& context);
    static const ControllerListenable& reading(tk::BuildContext& context);
    static const ControllerListenable* find(tk::BuildContext& context);
};

}  // namespace mer
