#pragma once
// The scope every screen reaches the application through. A screen asks for
// the areas it uses: `of<GarageFacade>(context)` makes the reading widget
// rebuild on that area's changes (a change of the garage is every area's);
// `read<GarageFacade>` does not listen (for callbacks and one-off reads).
// A screen includes the facades it uses; this header needs none of them.
//
// The controller itself (of(), read() without an area) and AppFacade, every
// area in one, are for the start-up and the root widgets in lib/ui/app only:
// they listen to every change.
#include "lib/controller/facades/app_area.h"
#include "toolkit/framework.h"
#include "toolkit/notifier.h"

#include <array>
#include <memory>
#include <type_traits>

namespace mer {

class AppController;
class AppFacade;

// An area, or the whole AppFacade (the root's).
template <typename Facade>
concept ScopeFacade = AreaFacade<Facade> || std::is_same_v<Facade, AppFacade>;

// The controller seen as a toolkit listenable (every change), with one
// listenable per area. A tree that outlives the controller (a test's) may
// still remove its listeners safely.
class ControllerListenable : public tk::Listenable {
public:
    explicit ControllerListenable(AppController& app);
    tk::ListenerId addListener(std::function<void()> fn) override;
    void removeListener(tk::ListenerId id) override;
    AppController& app() const { return *app_; }
    // The controller as one area's facade (made for each in app_scope.cpp).
    template <ScopeFacade Facade>
    Facade& facade() const;
    const std::shared_ptr<tk::Listenable>& areaChanges(AppArea area) const { return areas_[std::size_t(area)]; }
    bool alive() const { return !alive_.expired(); }

private:
    AppController* app_;
    std::weak_ptr<const void> alive_;
    std::shared_ptr<tk::Listenable> every_;
    std::array<std::shared_ptr<tk::Listenable>, kAppAreas> areas_;
};

// The scope of one area's change signal, which AppScope puts below itself.
template <AppArea Area>
class AreaScope final : public tk::InheritedNotifierBase {
public:
    AreaScope(std::shared_ptr<tk::Listenable> changes, tk::WidgetPtr child)
        : tk::InheritedNotifierBase({}, std::move(changes), std::move(child)) {}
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

    // One area of the application (GarageFacade, DiagnosisFacade, ...); the
    // calling widget rebuilds when that area changes. AppFacade (the root's)
    // rebuilds on every change.
    template <ScopeFacade Facade>
    static Facade& of(tk::BuildContext& context) {
        if constexpr (std::is_same_v<Facade, AppFacade>)
            return listened(context).template facade<Facade>();
        else
            return listenedArea(context, dependOnArea<areaOf<Facade>()>(context)).template facade<Facade>();
    }
    // One area, without listening.
    template <ScopeFacade Facade>
    static Facade& read(tk::BuildContext& context) {
        return reading(context).template facade<Facade>();
    }
    // One area, or null when no scope is above.
    template <ScopeFacade Facade>
    static Facade* maybeRead(tk::BuildContext& context) {
        const ControllerListenable* found = find(context);
        return found ? &found->template facade<Facade>() : nullptr;
    }

    // The controller (lib/ui/app only); of() listens to every change, read() does not.
    static AppController& of(tk::BuildContext& context);
    static AppController& read(tk::BuildContext& context);
    static AppController* maybeRead(tk::BuildContext& context);

private:
    template <AppArea Area>
    static bool dependOnArea(tk::BuildContext& context) {
        return context.dependOn<AreaScope<Area>>() != nullptr;
    }
    static const ControllerListenable& listened(tk::BuildContext& context);
    static const ControllerListenable& listenedArea(tk::BuildContext& context, bool found);
    static const ControllerListenable& reading(tk::BuildContext& context);
    static const ControllerListenable* find(tk::BuildContext& context);
    static tk::WidgetPtr withAreas(const std::shared_ptr<ControllerListenable>& app, tk::WidgetPtr child);
};

}  // namespace mer
