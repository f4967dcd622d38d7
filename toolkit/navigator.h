#pragma once
// The page stack: push a page and await its result, pop with a result,
// replace, pop until the first page, back interception, and modal dialog and
// bottom-sheet routes.
//
// A route carries the type of its result: pageRoute<bool>(AccountScreen{}).
// Awaiting it as another type, or popping it with a value of another type,
// throws std::logic_error; a route without a result type (NoResult) can only
// be popped without a value. Whoever waits is resumed from the event loop
// (the clock), never inside pop(); when a navigator goes away, everything
// still waiting on it completes without a result.
//
//   auto page = tk::Navigator::push<bool>(ctx, tk::pageRoute<bool>(AccountScreen{}));
//   std::optional<bool> ok = co_await std::move(page);
//   tk::Navigator::pop(ctx, true);
//
// Start the task in a statement of its own and co_await the named task.
#include "toolkit/focus.h"
#include "toolkit/widgets.h"

#include <any>
#include <coroutine>
#include <stdexcept>
#include <typeindex>
#include <variant>

namespace tk {

class NavigatorState;
class PopScopeState;
class TextEditingController;

// The result type of a route that gives no value back.
using NoResult = std::monostate;

namespace navigator_detail {
// The result of one route, awaited by whoever pushed it. Waiters are resumed
// by a timer on the clock, never inside the call that completes the route.
struct Completion : std::enable_shared_from_this<Completion> {
    bool done = false;
    bool resumed = false;
    std::any value;
    std::vector<std::coroutine_handle<>> waiters;
    rt::Clock* clock = nullptr;
    void complete(std::any v);
    void resumeWaiters();
};
struct ResultAwaiter {
    std::shared_ptr<Completion> c;
    bool await_ready() const noexcept { return c->resumed; }
    void await_suspend(std::coroutine_handle<> h) { c->waiters.push_back(h); }
    std::any await_resume() const { return c->value; }
};
template <typename T>
std::optional<T> cast(const std::any& v) {
    if (const T* p = std::any_cast<T>(&v)) return *p;
    return std::nullopt;
}
[[noreturn]] void wrongType(const QString& route, const std::type_info& has, const std::type_info& asked, const char* what);
}  // namespace navigator_detail

// One entry of the page stack.
class Route;
using RoutePtr = std::shared_ptr<Route>;

class Route : public std::enable_shared_from_this<Route> {
public:
    virtual ~Route();
    // The route's name in the stack (the page's type name unless given).
    const QString& name() const { return name_; }
    void setName(QString n) { name_ = std::move(n); }
    // An opaque route hides (and takes offstage) the routes below it.
    virtual bool opaque() const { return true; }
    virtual bool modal() const { return true; }
    // The content (the page, the dialog, the sheet).
    virtual WidgetPtr buildContent(BuildContext& context) = 0;
    // The content in its frame (barrier, placement); the content as it is by default.
    virtual WidgetPtr buildFrame(BuildContext& context, const WidgetPtr& content);

    NavigatorState* navigator() const { return navigator_; }
    bool isActive() const { return navigator_ != nullptr; }
    // The type this route completes with (NoResult when it gives nothing back).
    const std::type_info& resultType() const { return *resultType_; }
    template <typename T>
    RoutePtr withResult();
    bool isCurrent() const;
    bool isFirst() const;
    std::uint64_t id() const { return id_; }

    // Back interception: PopScopes of this route.
    bool popBlocked() const;
    // Typed input: a field of the route was edited by the user from `before`.
    // The route holds typed input while any such field (still alive) holds
    // other text than before its first edit.
    void noteTyped(const std::shared_ptr<TextEditingController>& field, const QString& before);
    bool holdsTypedInput() const;
    void notifyPopInvoked(bool didPop);
    // Builds the content again at the next frame.
    void markNeedsRebuild();
    std::uint64_t version() const { return version_; }

    // A route whose page animates out when popped: it has left the stack (and
    // its awaiter has its result) but stays shown over the page below until
    // its page calls exitDone().
    virtual bool animatesExit() const { return false; }
    // Popped and still animating out.
    bool isLeaving() const { return leaving_; }
    // The page's exit animation ended: the route leaves the screen.
    void exitDone();

protected:
    QString name_;

private:
    friend class NavigatorState;
    friend class PopScopeState;
    NavigatorState* navigator_ = nullptr;
    std::shared_ptr<navigator_detail::Completion> completion_ = std::make_shared<navigator_detail::Completion>();
    const std::type_info* resultType_ = &typeid(NoResult);
    std::uint64_t id_ = 0;
    std::uint64_t version_ = 0;
    std::vector<PopScopeState*> scopes_;
    std::vector<std::pair<std::weak_ptr<TextEditingController>, QString>> typed_;  // field, text before its first edit
    bool leaving_ = false;
    std::function<void()> onExitDone_;
};
template <typename T>
RoutePtr Route::withResult() {
    resultType_ = &typeid(T);
    return shared_from_this();
}

// A route whose content comes from a builder; unnamed, it takes the name of
// the widget built.
class BuilderRoute : public Route {
public:
    BuilderRoute(WidgetBuilder builder, QString name) : builder_(std::move(builder)) { name_ = std::move(name); }
    WidgetPtr buildContent(BuildContext& context) override;

protected:
    // A callback that closes this route as the back action does (a tap on
    // its barrier, its sheet dragged down): a page of it that intercepts
    // back is asked instead.
    VoidCallback dismissSelf();

private:
    WidgetBuilder builder_;
};

// A full page.
class PageRoute : public BuilderRoute {
public:
    using BuilderRoute::BuilderRoute;
};

// A page route for a page widget; its name is the widget's type name. T is
// the type of the page's result (none by default).
RoutePtr pageRoute(WidgetPtr page, QString name = {});
RoutePtr pageRoute(WidgetBuilder builder, QString name = {});
template <typename T>
RoutePtr pageRoute(WidgetPtr page, QString name = {}) {
    return pageRoute(std::move(page), std::move(name))->withResult<T>();
}
template <typename T>
RoutePtr pageRoute(WidgetBuilder builder, QString name = {}) {
    return pageRoute(std::move(builder), std::move(name))->withResult<T>();
}

struct DialogOptions {
    bool barrierDismissible = true;
    Color barrierColor = 0x8A000000;
    bool useRootNavigator = true;
    QString name;
    // Opens right under this area of the window (a menu under its field),
    // at least as wide as it, instead of in the middle.
    std::optional<QRectF> anchor;
};

// A modal dialog over the current page, in the middle of the window (or
// under its anchor), no larger than the window; tapping outside dismisses it
// when allowed.
class DialogRoute : public BuilderRoute {
public:
    DialogRoute(WidgetBuilder builder, DialogOptions o);
    bool opaque() const override { return false; }
    WidgetPtr buildFrame(BuildContext& context, const WidgetPtr& content) override;
    bool barrierDismissible() const { return options_.barrierDismissible; }

private:
    WidgetPtr placed(BuildContext& context, const WidgetPtr& content) const;
    DialogOptions options_;
};

struct SheetOptions {
    // A tap on the barrier, or the handle dragged down, closes the sheet.
    bool isDismissible = true;
    bool showDragHandle = false;
    bool isScrollControlled = false;  // may take the window's height but a strip of the barrier
    bool useRootNavigator = false;
    std::optional<Color> backgroundColor;
    QString name;
};

// A modal sheet that rises from the bottom edge: as wide as the window up
// to kMaxWidth, centred, and as tall as its content up to its share of the
// window's height; content taller than that scrolls.
class BottomSheetRoute : public BuilderRoute {
public:
    BottomSheetRoute(WidgetBuilder builder, SheetOptions o);
    bool opaque() const override { return false; }
    WidgetPtr buildFrame(BuildContext& context, const WidgetPtr& content) override;
    bool isDismissible() const { return options_.isDismissible; }

    static constexpr double kMaxWidth = 640;
    // What a scroll-controlled sheet leaves of the barrier above it.
    static constexpr double kTopGap = 56;
    // How far the handle is dragged down to close the sheet.
    static constexpr double kDragToClose = 48;

private:
    WidgetPtr dragHandle(BuildContext& context);
    SheetOptions options_;
};

// Lets its owner steer a navigator from outside the tree (the app's navigator key).
using NavigatorKey = StateKey<NavigatorState>;

struct NavigatorArgs {
    WidgetPtr home;  // the first page
    QString homeName;
    NavigatorKey* navigatorKey = nullptr;
    Key key;
};

class Navigator : public StatefulWidget {
public:
    explicit Navigator(NavigatorArgs a)
        : StatefulWidget(a.key.isNull() && a.navigatorKey ? Key(*a.navigatorKey) : a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;

    // The nearest navigator (or the outermost with `root`); throws when none.
    static NavigatorState& of(BuildContext& context, bool root = false);
    static NavigatorState* maybeOf(BuildContext& context, bool root = false);

    // Shows `route`; completes with what it is popped with. T is the route's
    // result type, or NoResult to only wait until it is closed.
    template <typename T = NoResult>
    static rt::Task<std::optional<T>> push(BuildContext& context, RoutePtr route);
    // Pops the top route without a value.
    static void pop(BuildContext& context);
    // Pops the top route with a value of its result type.
    template <typename T>
    static void pop(BuildContext& context, T result);
    static void pop(BuildContext& context, const char* result) { pop<QString>(context, QString::fromUtf8(result)); }
    static bool canPop(BuildContext& context);
    // Pops unless the top route intercepts the back action; false when nothing could be popped.
    static bool maybePop(BuildContext& context);
    // What a back action asks before it drops a route that holds typed input
    // (Route::holdsTypedInput) and that no PopScope holds itself: true drops
    // it. One for the program (the app installs it); none: such a route is
    // dropped at once.
    using TypedInputGuard = std::function<rt::Task<bool>(BuildContext& context)>;
    static void setTypedInputGuard(TypedInputGuard guard);
    static const TypedInputGuard& typedInputGuard();
    static void popUntilFirst(BuildContext& context);

    NavigatorArgs args;
};

class NavigatorState : public State<Navigator> {
public:
    ~NavigatorState() override;
    void initState() override;
    void didUpdateWidget(const Navigator& old) override;
    void dispose() override;
    WidgetPtr build(BuildContext& context) override;

    // Shows the route on top; completes with what it is popped with (T as in Navigator::push).
    template <typename T = NoResult>
    rt::Task<std::optional<T>> push(RoutePtr route) {
        checkAwaited<T>(*route);
        auto pushed = pushRaw(this, std::move(route));
        return typed<T>(std::move(pushed));
    }
    // Puts `route` in place of the top route, which completes without a result.
    template <typename T = NoResult>
    rt::Task<std::optional<T>> pushReplacement(RoutePtr route) {
        checkAwaited<T>(*route);
        auto pushed = pushReplacementRaw(this, std::move(route));
        return typed<T>(std::move(pushed));
    }
    // Pushes `route` after popping every route for which `keep` is false (from the top).
    template <typename T = NoResult>
    rt::Task<std::optional<T>> pushAndRemoveUntil(RoutePtr route, const std::function<bool(const Route&)>& keep) {
        checkAwaited<T>(*route);
        auto pushed = pushAndRemoveUntilRaw(this, std::move(route), keep);
        return typed<T>(std::move(pushed));
    }
    // Replaces one route of the stack by another.
    void replace(const RoutePtr& oldRoute, RoutePtr newRoute);

    // Pops the top route (never the first one) without a value.
    void pop() { popAny({}); }
    // Pops the top route with a value of its result type (else std::logic_error).
    template <typename T>
    void pop(T result) {
        if (routes_.size() > 1 && routes_.back()->resultType() != typeid(T))
            navigator_detail::wrongType(routes_.back()->name(), routes_.back()->resultType(), typeid(T), "popped with");
        popAny(std::any(std::move(result)));
    }
    void pop(const char* result) { pop<QString>(QString::fromUtf8(result)); }
    bool canPop() const { return routes_.size() > 1; }
    bool maybePop();
    void popUntil(const std::function<bool(const Route&)>& stop);
    void popUntilFirst();
    // Removes a route wherever it is; it completes without a result.
    void removeRoute(const RoutePtr& route);
    // The back action of one route wherever it is (its barrier tapped): a
    // PopScope of it that blocks back is told instead; else it is removed.
    void dismissRoute(const RoutePtr& route);

    const std::vector<RoutePtr>& routes() const { return routes_; }
    // Popped routes still animating out, lowest first (shown over the stack).
    const std::vector<RoutePtr>& leavingRoutes() const { return leaving_; }
    const Route* top() const { return routes_.empty() ? nullptr : routes_.back().get(); }
    QStringList routeNames() const;

private:
    friend class Route;
    template <typename T>
    static void checkAwaited(const Route& r) {
        if constexpr (!std::is_same_v<T, NoResult>)
            if (r.resultType() != typeid(T)) navigator_detail::wrongType(r.name(), r.resultType(), typeid(T), "awaited as");
    }
    template <typename T>
    static rt::Task<std::optional<T>> typed(rt::Task<std::any> pushed) {
        std::any v = co_await std::move(pushed);
        co_return navigator_detail::cast<T>(v);
    }
    // No member coroutines: a push's task belongs to whoever awaits it, and
    // a navigator that goes still gives its waiters their answer (none).
    static rt::Task<std::any> pushRaw(NavigatorState* self, RoutePtr route);
    static rt::Task<std::any> pushReplacementRaw(NavigatorState* self, RoutePtr route);
    static rt::Task<std::any> pushAndRemoveUntilRaw(NavigatorState* self, RoutePtr route,
                                                    std::function<bool(const Route&)> keep);
    void popAny(std::any result);
    bool escapeKey(QKeyCombination key);
    // A back action on `route`: true when the typed input guard took it over.
    bool guardTyped(const RoutePtr& route);
    rt::Task<void> askThenDrop(std::weak_ptr<Route> route);
    bool askingTyped_ = false;
    void install(const RoutePtr& r);
    RoutePtr homeRoute_;
    void finish(const RoutePtr& r, std::any result, bool popped);
    std::vector<RoutePtr> routes_;
    std::vector<RoutePtr> leaving_;
    std::uint64_t nextId_ = 1;
    KeyHandlerRegistration escape_;
};

template <typename T>
rt::Task<std::optional<T>> Navigator::push(BuildContext& context, RoutePtr route) {
    return of(context).push<T>(std::move(route));
}

template <typename T>
void Navigator::pop(BuildContext& context, T result) {
    of(context).pop<T>(std::move(result));
}

// The route a widget sits in.
class ModalRoute {
public:
    // Null outside a navigator. Depends on the route's place (current, first).
    static Route* of(BuildContext& context);
    // The same without subscribing.
    static Route* read(const Element& element);
    // True when every route around the context is the top one of its
    // navigator (nothing covers it).
    static bool isOnTop(const BuildContext& context);
};

struct PopScopeArgs {
    bool canPop = true;
    // Called when a back action reached the route: didPop false when it was blocked.
    std::function<void(bool didPop)> onPopInvoked;
    WidgetPtr child;
    Key key;
};

// Intercepts the back action of its route.
class PopScope : public StatefulWidget {
public:
    explicit PopScope(PopScopeArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    PopScopeArgs args;
};

class PopScopeState : public State<PopScope> {
public:
    void didChangeDependencies() override;
    void dispose() override;
    WidgetPtr build(BuildContext&) override { return widget().args.child; }

private:
    void detach();
    Route* route_ = nullptr;
};

// A dialog whose result type is T (NoResult: a dialog that gives nothing back).
template <typename T = NoResult>
rt::Task<std::optional<T>> showDialog(BuildContext& context, WidgetBuilder builder, DialogOptions o = {}) {
    auto& nav = Navigator::of(context, o.useRootNavigator);
    auto route = std::make_shared<DialogRoute>(std::move(builder), std::move(o))->withResult<T>();
    return nav.push<T>(std::move(route));
}

template <typename T = NoResult>
rt::Task<std::optional<T>> showModalBottomSheet(BuildContext& context, WidgetBuilder builder, SheetOptions o = {}) {
    auto& nav = Navigator::of(context, o.useRootNavigator);
    auto route = std::make_shared<BottomSheetRoute>(std::move(builder), std::move(o))->withResult<T>();
    return nav.push<T>(std::move(route));
}

}  // namespace tk
