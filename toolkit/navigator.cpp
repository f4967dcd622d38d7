/*
 * Keeps a stack of routes, builds them as layered widgets and hands a route's result back to the
 * coroutine that pushed it. A push installs the route, adds it to the stack and waits on its
 * completion; a route leaves the stack through finish(), which detaches it and completes that
 * wait. Each build wraps the routes in RouteHosts, which publish a route and its position through
 * ModalScope for the widgets inside. Back actions and barrier clicks first ask whether the route
 * blocks or holds typed input, while popAny() and removeRoute() act without asking.
 */
#include "toolkit/navigator.h"

#include "toolkit/text_field.h"

#include "toolkit/controls/input.h"
#include "toolkit/localizations.h"
#include "toolkit/route_changes.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"

#include <stdexcept>

namespace tk {

// The first call decides the value and later ones are ignored. The clock is set by install(); a
// completion without one wakes its waiters right here.
void navigator_detail::Completion::complete(std::any v) {
    if (done) return;
    done = true;
    value = std::move(v);
    if (!clock) {
        resumeWaiters();
        return;
    }
    // From the event loop: the caller of pop() finishes first.
    auto keep = shared_from_this();
    // The timer holds the completion itself, because the route that owned it may be gone before
    // the timer fires.
    clock->startTimer(rt::Micros{0}, [keep] { keep->resumeWaiters(); });
}

void navigator_detail::Completion::resumeWaiters() {
    if (resumed) return;
    resumed = true;
    // The list is moved out first, since a resumed coroutine may run code that reaches this
    // completion again.
    auto ws = std::move(waiters);
    waiters.clear();
    for (auto h : ws) h.resume();
}

void navigator_detail::wrongType(const QString& route, const std::type_info& has, const std::type_info& asked,
                                 const char* what) {
    throw std::logic_error(QStringLiteral("route \"%1\" gives %2, %3 %4")
                               .arg(route, typeName(has), QString::fromUtf8(what), typeName(asked))
                               .toStdString());
}

Route::~Route() = default;

WidgetPtr Route::buildFrame(BuildContext&, const WidgetPtr& content) { return content; }

// False as soon as finish() has cleared navigator_, so a popped page that is still animating out
// is not current.
bool Route::isCurrent() const { return navigator_ && navigator_->top() == this; }

bool Route::isFirst() const { return navigator_ && !navigator_->routes().empty() && navigator_->routes().front().get() == this; }

// One PopScope with canPop off is enough to block the whole route.
bool Route::popBlocked() const {
    for (auto* s : scopes_)
        if (!s->widget().args.canPop) return true;
    return false;
}

// Keeps the text a field had before its first noted edit. With "a" noted first, a later note of
// "ab" is ignored; holdsTypedInput() still compares with "a", so typing and then restoring "a"
// counts as no input. Fields are held weakly, and entries of fields that are gone are dropped
// here.
void Route::noteTyped(const std::shared_ptr<TextEditingController>& field, const QString& before) {
    if (!field) return;
    std::erase_if(typed_, [](const auto& t) { return t.first.expired(); });
    for (const auto& t : typed_)
        if (t.first.lock() == field) return;
    typed_.emplace_back(field, before);
}

bool Route::holdsTypedInput() const {
    for (const auto& [weak, before] : typed_)
        if (const auto field = weak.lock(); field && field->text() != before) return true;
    return false;
}

// Walks a copy, because a callback may cause a PopScope to attach or detach, which edits scopes_
// and would upset the loop.
void Route::notifyPopInvoked(bool didPop) {
    auto scopes = scopes_;
    for (auto* s : scopes)
        if (s->widget().args.onPopInvoked) s->widget().args.onPopInvoked(didPop);
}

void Route::exitDone() {
    // Moved to a local before the call: the callback set by popAny() may release the last pointer
    // to this route, so no member may be touched after done().
    if (auto done = std::move(onExitDone_)) {
        onExitDone_ = nullptr;
        done();
    }
}

void Route::markNeedsRebuild() {
    // The next RouteHost copies this number; its state sees that it differs from the old one and
    // builds the content again.
    ++version_;
    if (navigator_) navigator_->setState();
}

WidgetPtr BuilderRoute::buildContent(BuildContext& context) {
    WidgetPtr w = builder_(context);
    // An unnamed route takes its name from the first widget it builds, so until then its name is
    // empty.
    if (name_.isEmpty() && w) name_ = w->typeName();
    return w;
}

// The route is held weakly, so a callback kept by a barrier or handle does not prolong its life.
// Once the route has left its navigator, calling it does nothing.
VoidCallback BuilderRoute::dismissSelf() {
    std::weak_ptr<Route> self = weak_from_this();
    return [self] {
        if (auto r = self.lock())
            if (r->navigator()) r->navigator()->dismissRoute(r);
    };
}

RoutePtr pageRoute(WidgetPtr page, QString name) {
    if (name.isEmpty() && page) name = page->typeName();
    // Returns the same widget object for every build, whereas the overload below runs its builder
    // again.
    return std::make_shared<PageRoute>([page](BuildContext&) { return page; }, std::move(name));
}

RoutePtr pageRoute(WidgetBuilder builder, QString name) {
    return std::make_shared<PageRoute>(std::move(builder), std::move(name));
}

DialogRoute::DialogRoute(WidgetBuilder builder, DialogOptions o)
    : BuilderRoute(std::move(builder), o.name), options_(std::move(o)) {}

WidgetPtr DialogRoute::buildFrame(BuildContext& context, const WidgetPtr& content) {
    // The barrier fills the window and the dialog takes only its own room
    // over it, so a click anywhere outside the dialog reaches the barrier.
    return Stack({.alignment = Alignment::center(),
                  .children = {Positioned::fill(ModalBarrier({.color = options_.barrierColor,
                                                              .dismissible = options_.barrierDismissible,
                                                              .onDismiss = dismissSelf(),
                                                              .semanticsLabel = ToolkitLabels::of(context).modalBarrierDismissLabel})),
                               placed(context, content)}});
}

WidgetPtr DialogRoute::placed(BuildContext& context, const WidgetPtr& content) const {
    if (!options_.anchor) return content;
    // Under the anchor, from its start edge; above it when the lower part of
    // the window has too little room.
    const QRectF a = *options_.anchor;
    const auto& m = MediaQuery::of(context);
    const bool rtl = Directionality::of(context) == TextDirection::rtl;
    // In a window 1000 high, an anchor from 650 to 700 ends below the 600 limit, so bottom becomes
    // 350 and the dialog's foot meets the anchor's top. An anchor ending at 500 gives top 500
    // instead.
    const bool above = a.bottom() > m.height * 0.6;
    PositionedArgs p;
    // Right to left, the start edge is the right one, measured from the window's right side: width
    // 800 and an anchor ending at 700 give right 100. The clamps stop an anchor that reaches
    // outside the window from giving a negative inset.
    if (rtl) p.right = std::max(0.0, m.width - a.right());
    else p.left = std::max(0.0, a.left());
    if (above) p.bottom = std::max(0.0, m.height - a.top());
    else p.top = a.bottom();
    p.child = ConstrainedBox({.minWidth = a.width(), .child = content});
    return Positioned(std::move(p));
}

BottomSheetRoute::BottomSheetRoute(WidgetBuilder builder, SheetOptions o)
    : BuilderRoute(std::move(builder), o.name), options_(std::move(o)) {}

WidgetPtr BottomSheetRoute::dragHandle(BuildContext& context) {
    const ThemeData& theme = Theme::of(context);
    WidgetPtr handle = Padding({.padding = EdgeInsets::symmetric(0, 10),
                                .child = Center(Semantics({.label = ToolkitLabels::of(context).dragHandleLabel,
                                                           .child = Container({.decoration = BoxDecoration{
                                                                                   .color = theme.colorScheme.onSurfaceVariant.withOpacity(0.4),
                                                                                   .borderRadius = BorderRadius::circular(2)},
                                                                               .width = 32,
                                                                               .height = 4})}))});
    if (!options_.isDismissible) return handle;
    // Dragged down far enough and let go, the handle closes the sheet as its
    // barrier does.
    auto from = std::make_shared<double>(0);
    VoidCallback dismiss = dismissSelf();
    // The two callbacks share the start position through the pointer. Only the net distance at
    // release counts: from 10 to 90 is 80, whatever path was taken between, so dragging back up
    // before letting go keeps the sheet open.
    return DragDetector({.onStart = [from](const DragDetails& d) { *from = d.y; },
                         .onEnd = [from, dismiss](const DragDetails& d) {
                             if (d.y - *from >= kDragToClose) dismiss();
                         },
                         .child = handle});
}

WidgetPtr BottomSheetRoute::buildFrame(BuildContext& context, const WidgetPtr& content) {
    const ThemeData& theme = Theme::of(context);
    const auto& m = MediaQuery::of(context);
    std::vector<WidgetPtr> parts;
    if (options_.showDragHandle) parts.push_back(dragHandle(context));
    // Content taller than the sheet's room scrolls, so no part of it (the
    // button at its foot) is out of reach; content that fits is as tall as it is.
    parts.push_back(Flexible({.child = SingleChildScrollView({.child = content})}));
    WidgetPtr sheet = DecoratedBox(
        {.decoration = {.color = options_.backgroundColor.value_or(theme.colorScheme.surfaceContainerLow),
                        .borderRadius = BorderRadius::top(28)},
         .child = Column({.crossAxisAlignment = CrossAxisAlignment::stretch,
                          .mainAxisSize = MainAxisSize::min,
                          .children = std::move(parts)})});
    // A plain sheet gets at most 9/16 of the window, 506.25 of a height of 900. A
    // scroll-controlled one may grow until only kTopGap is left above it.
    const double maxH = options_.isScrollControlled ? std::max(0.0, m.height - kTopGap) : m.height * 9.0 / 16.0;
    // Width beyond kMaxWidth is split evenly between both sides; a narrower window gives 0 and the
    // sheet fills it.
    const double side = std::max(0.0, (m.width - kMaxWidth) / 2);
    return Stack({.fit = StackFit::expand,
                  .children = {ModalBarrier({.dismissible = options_.isDismissible,
                                             .onDismiss = dismissSelf(),
                                             .semanticsLabel = ToolkitLabels::of(context).modalBarrierDismissLabel}),
                               // At the window's foot, taking only its own room over the barrier;
                               // while the sheet is on top, messages sit above it rather than over it.
                               Positioned({.left = side,
                                           .right = side,
                                           .bottom = 0,
                                           .child = Builder([sheet, maxH](BuildContext& inside) -> WidgetPtr {
                                               // The inner Builder supplies a context inside the
                                               // sheet, so the height is reported in the name of
                                               // the sheet's own element. The reference is tested
                                               // because a size report may arrive after that
                                               // element has gone.
                                               return SizeReporter({.onSize = [ref = inside.ref()](double, double h) {
                                                                        if (!ref) return;
                                                                        if (auto* routes = RouteChanges::maybeOf(*ref))
                                                                            routes->setBottomBar(ref, h);
                                                                    },
                                                                    .child = ConstrainedBox({.maxHeight = maxH, .child = sheet})});
                                           })})}});
}

namespace navigator_impl {

// Where a route sits in its stack, for the widgets of that route.
class ModalScope : public InheritedWidget {
public:
    ModalScope(Route* r, bool current, bool first, bool leaving, WidgetPtr child)
        : InheritedWidget({}, std::move(child)), route(r), current(current), first(first), leaving(leaving) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        const auto& o = static_cast<const ModalScope&>(old);
        // Pushing a page over another flips current for the covered one, and this is how widgets
        // that depend on the scope there learn of it.
        return o.route != route || o.current != current || o.first != first || o.leaving != leaving;
    }
    Route* route;
    bool current, first, leaving;
};

// Hosts one route; builds its content once and keeps it while the route lives.
class RouteHost : public StatefulWidget {
public:
    // The key comes from the id given by install(), so a host keeps its state while routes around
    // it come and go.
    RouteHost(RoutePtr r, bool offstage, bool current, bool first)
        : StatefulWidget(Key(QStringLiteral("route-%1").arg(r->id()))),
          route(std::move(r)), version(route->version()), offstage(offstage), current(current), first(first) {}
    std::unique_ptr<StateBase> createState() const override;
    RoutePtr route;
    // A copy, because the old and the new host usually point to the same Route and could not be
    // told apart by reading its number through the pointer.
    std::uint64_t version;
    bool offstage, current, first;
};

class RouteHostState : public State<RouteHost> {
public:
    // The content and frame are built with this host's context, so the inherited values they read
    // are its dependencies, and a change makes both out of date.
    void didChangeDependencies() override { stale_ = true; }
    WidgetPtr build(BuildContext& ctx) override {
        const auto& w = widget();
        bool fresh = false;
        // Pushing or popping elsewhere rebuilds the host but reuses the cached content and frame.
        // Only the ModalScope around them is made anew, since a route's position can change
        // without its content changing.
        if (stale_ || !content_) {
            content_ = w.route->buildContent(ctx);
            stale_ = false;
            fresh = true;
        }
        if (fresh || !frame_ || w.route.get() != framedFor_) {
            frame_ = w.route->buildFrame(ctx, content_);
            framedFor_ = w.route.get();
        }
        return ModalScope(w.route.get(), w.current, w.first, w.route->isLeaving(), Offstage({.offstage = w.offstage, .child = frame_}));
    }
    void didUpdateWidget(const RouteHost& old) override {
        if (old.route != widget().route || old.version != widget().version) stale_ = true;
    }

private:
    WidgetPtr content_, frame_;
    const Route* framedFor_ = nullptr;
    bool stale_ = true;
};

std::unique_ptr<StateBase> RouteHost::createState() const { return std::make_unique<RouteHostState>(); }

// The first page of a navigator given a home widget: shows whatever home the
// navigator has now, so a new home keeps the page's state when its type stays.
class HomeRoute : public Route {
public:
    explicit HomeRoute(NavigatorState* nav) : nav_(nav) {}
    WidgetPtr buildContent(BuildContext&) override {
        const auto& a = nav_->widget().args;
        // Runs again after didUpdateWidget() raises the version, so the name follows the new home;
        // a given homeName takes precedence over the type name.
        name_ = a.homeName.isEmpty() && a.home ? a.home->typeName() : a.homeName;
        return a.home;
    }

private:
    NavigatorState* nav_;
};

}  // namespace navigator_impl

// ------------------------------------------------------------- navigator

std::unique_ptr<StateBase> Navigator::createState() const { return std::make_unique<NavigatorState>(); }

// With navigator B nested in A and the context of B's own state, the plain lookup gives B and the
// root lookup gives A. For A's own context both give A, as nothing lies above it.
NavigatorState* Navigator::maybeOf(BuildContext& context, bool root) {
    // The context may be a navigator's own (the context of its state).
    NavigatorState* self = nullptr;
    if (auto* se = dynamic_cast<StatefulElement*>(&detail::elementOf(context)))
        self = dynamic_cast<NavigatorState*>(se->state());
    if (root) {
        NavigatorState* above = context.findRootAncestorState<NavigatorState>();
        return above ? above : self;
    }
    return self ? self : context.findAncestorState<NavigatorState>();
}

NavigatorState& Navigator::of(BuildContext& context, bool root) {
    auto* n = maybeOf(context, root);
    if (!n) throw std::logic_error("no Navigator above this context");
    return *n;
}

void Navigator::pop(BuildContext& context) { of(context).pop(); }

bool Navigator::canPop(BuildContext& context) {
    auto* n = maybeOf(context);
    return n && n->canPop();
}

bool Navigator::maybePop(BuildContext& context) {
    auto* n = maybeOf(context);
    return n && n->maybePop();
}

void Navigator::popUntilFirst(BuildContext& context) { of(context).popUntilFirst(); }

NavigatorState::~NavigatorState() = default;

void NavigatorState::initState() {
    // Escape is the back action of the top route.
    escape_.set(detail::elementOf(context()).binding().focusManager(), [this](QKeyCombination k) { return escapeKey(k); });
    if (widget().args.home) {
        homeRoute_ = std::make_shared<navigator_impl::HomeRoute>(this);
        install(homeRoute_);
        // Set here because buildContent() would supply the name only at the first build, and
        // routeNames() can be asked before that.
        homeRoute_->setName(widget().args.homeName.isEmpty() ? widget().args.home->typeName() : widget().args.homeName);
        routes_.push_back(homeRoute_);
    }
}

bool NavigatorState::escapeKey(QKeyCombination k) {
    // The keypad flag is ignored, but Escape with Shift, Ctrl or another modifier is left to
    // others.
    if (k.key() != Qt::Key_Escape || (k.keyboardModifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (!mounted()) return false;
    // A navigator inside a page that is covered does not take it.
    if (const Route* own = ModalRoute::read(detail::elementOf(context())); own && !own->isCurrent()) return false;
    if (routes_.empty()) return false;
    // With nothing to pop the key stays unhandled. A top route that blocks still takes it, so that
    // its PopScopes hear of the attempt.
    if (!canPop() && !routes_.back()->popBlocked()) return false;
    return maybePop();
}

void NavigatorState::didUpdateWidget(const Navigator& old) {
    // A new home widget is shown by the home page where it still is.
    if (!(old.args.home == widget().args.home) && homeRoute_ && homeRoute_->navigator()) {
        // Once the home route has been replaced or removed its navigator is null, and a new home
        // widget has no effect on the stack.
        ++homeRoute_->version_;
    }
}

void NavigatorState::dispose() {
    escape_.cancel();
    // These callbacks refer to this navigator and must not run after it is disposed of.
    for (auto& r : leaving_) r->onExitDone_ = nullptr;
    leaving_.clear();
    // Whoever still waits on a route completes without a result.
    auto routes = std::move(routes_);
    routes_.clear();
    for (auto& r : routes) finish(r, {}, false);
}

// Must run before the route joins the stack: it supplies the owner, a fresh id for the host's key
// and the clock for completion. A route still animating out is taken off that list, so it is not
// hosted twice.
void NavigatorState::install(const RoutePtr& r) {
    r->navigator_ = this;
    r->leaving_ = false;
    r->onExitDone_ = nullptr;
    std::erase(leaving_, r);
    r->id_ = nextId_++;
    r->completion_->clock = &context().clock();
}

WidgetPtr NavigatorState::build(BuildContext&) {
    // Finds the topmost opaque route. For page, page, dialog with a dialog that is not opaque this
    // is index 1: the first page goes offstage, the second shows under the dialog. Covered routes
    // are still hosted, which keeps their state. With no opaque route, everything shows.
    std::size_t firstShown = 0;
    for (std::size_t i = routes_.size(); i-- > 0;) {
        if (routes_[i]->opaque()) {
            firstShown = i;
            break;
        }
    }
    std::vector<WidgetPtr> hosts;
    hosts.reserve(routes_.size());
    for (std::size_t i = 0; i < routes_.size(); ++i)
        hosts.push_back(navigator_impl::RouteHost(routes_[i], i < firstShown, i + 1 == routes_.size(), i == 0));
    // Popped pages that still animate out lie over the stack.
    for (const RoutePtr& r : leaving_) hosts.push_back(navigator_impl::RouteHost(r, false, false, false));
    // The page on top has changed: those who keep widgets over the pages are
    // told (a message shown now moves to sit above that page's bar, or the
    // window's foot, not above the one that left).
    // The focus stays in the page on top: a field of a page now covered lets
    // it go, and takes it back when its page is on top again.
    addPostFrameCallback([this] {
        if (auto* routes = RouteChanges::maybeOf(context())) routes->pagesChanged();
        detail::elementOf(context()).binding().focusManager().keepInTopRoute();
    });
    return Stack({.fit = StackFit::expand, .children = std::move(hosts)});
}

// The completion is copied out before the route is moved into the stack, and it stays alive for
// the wait even if the route does not. Nothing of the navigator is touched after the wait.
rt::Task<std::any> NavigatorState::pushRaw(NavigatorState* self, RoutePtr route) {
    self->install(route);
    auto completion = route->completion_;
    self->routes_.push_back(std::move(route));
    self->setState();
    navigator_detail::ResultAwaiter awaiter{completion};
    std::any v = co_await awaiter;
    co_return v;
}

// On an empty stack this is a plain push. Otherwise the replaced route's waiter gets an empty
// result, and its PopScopes are not told, because it was not popped.
rt::Task<std::any> NavigatorState::pushReplacementRaw(NavigatorState* self, RoutePtr route) {
    self->install(route);
    auto completion = route->completion_;
    if (self->routes_.empty()) {
        self->routes_.push_back(std::move(route));
        self->setState();
    } else {
        RoutePtr old = self->routes_.back();
        self->routes_.back() = std::move(route);
        self->setState();
        self->finish(old, {}, false);
    }
    navigator_detail::ResultAwaiter awaiter{completion};
    std::any v = co_await awaiter;
    co_return v;
}

rt::Task<std::any> NavigatorState::pushAndRemoveUntilRaw(NavigatorState* self, RoutePtr route,
                                                         std::function<bool(const Route&)> keep) {
    std::vector<RoutePtr> removed;
    // Asks from the top down and stops at the first route to keep: A, B, C with A kept becomes A
    // and the new route. If none is kept, the new route is alone. Blocking and typed input are not
    // considered.
    while (!self->routes_.empty() && !keep(*self->routes_.back())) {
        removed.push_back(self->routes_.back());
        self->routes_.pop_back();
    }
    self->install(route);
    auto completion = route->completion_;
    self->routes_.push_back(std::move(route));
    self->setState();
    // Finished only when the new route is in place, so code reached from here sees the final
    // stack.
    for (auto& r : removed) self->finish(r, {}, false);
    navigator_detail::ResultAwaiter awaiter{completion};
    std::any v = co_await awaiter;
    co_return v;
}

// Works at any depth. If oldRoute is not in the stack nothing happens, and newRoute is not
// installed.
void NavigatorState::replace(const RoutePtr& oldRoute, RoutePtr newRoute) {
    for (auto& r : routes_) {
        if (r != oldRoute) continue;
        install(newRoute);
        r = std::move(newRoute);
        setState();
        finish(oldRoute, {}, false);
        return;
    }
}

void NavigatorState::finish(const RoutePtr& r, std::any result, bool popped) {
    // Cleared first, so the onPopInvoked callbacks already find the route detached from its
    // navigator.
    r->navigator_ = nullptr;
    if (popped) r->notifyPopInvoked(true);
    r->completion_->complete(std::move(result));
}

void NavigatorState::popAny(std::any result) {
    // The last route stays, and the result passed in is dropped.
    if (routes_.size() <= 1) return;
    RoutePtr r = routes_.back();
    routes_.pop_back();
    if (r->animatesExit() && mounted()) {
        // Shown over the page below until its page has animated out.
        r->leaving_ = true;
        // Added at the front: popping C and then B gives B, C, and since later children lie on
        // top, C still covers B as it did in the stack.
        leaving_.insert(leaving_.begin(), r);
        // The route stores this callback, so a shared pointer to itself in it would keep it alive;
        // hence the raw one. The token guards against a navigator that has gone, and the flag is
        // reset before the erase because that may free the route.
        r->onExitDone_ = [this, alive = token(), raw = r.get()] {
            if (!alive) return;
            raw->leaving_ = false;
            std::erase_if(leaving_, [raw](const RoutePtr& x) { return x.get() == raw; });  // may free it
            setState();
        };
    }
    setState();
    finish(r, std::move(result), true);
}

// True means that the back action was used up, not that a page closed: a blocked route or an open
// question also gives true. Blocking is checked before the stack size, so even a lone page can
// refuse and be told.
bool NavigatorState::maybePop() {
    if (routes_.empty()) return false;
    Route& top = *routes_.back();
    if (top.popBlocked()) {
        top.notifyPopInvoked(false);
        return true;
    }
    if (routes_.size() <= 1) return false;
    if (guardTyped(routes_.back())) return true;
    pop();
    return true;
}

namespace {
// One guard serves every navigator; until one is set, typed input is dropped without a question.
Navigator::TypedInputGuard& typedGuard() {
    static Navigator::TypedInputGuard guard;
    return guard;
}
}  // namespace

void Navigator::setTypedInputGuard(TypedInputGuard guard) { typedGuard() = std::move(guard); }
const Navigator::TypedInputGuard& Navigator::typedInputGuard() { return typedGuard(); }

// True tells the caller to leave the route alone, because the question now decides what becomes of
// it.
bool NavigatorState::guardTyped(const RoutePtr& route) {
    if (!route || !route->holdsTypedInput() || !Navigator::typedInputGuard()) return false;
    // A second back action while the question is open is the question's.
    if (!askingTyped_) {
        askingTyped_ = true;
        run(askThenDrop(route));
    }
    return true;
}

// The route may be removed while the question is open, so it is held weakly and must still belong
// to this navigator afterwards. A route covered in the meantime is taken out from below the
// others.
rt::Task<void> NavigatorState::askThenDrop(std::weak_ptr<Route> route) {
    const bool drop = co_await Navigator::typedInputGuard()(context());
    // Reset before the early return, so that a refusal allows the question to be asked again
    // later.
    askingTyped_ = false;
    const RoutePtr r = route.lock();
    if (!drop || !r || r->navigator() != this) co_return;
    if (r == routes_.back()) pop();
    else removeRoute(r);
}

void NavigatorState::popUntil(const std::function<bool(const Route&)>& stop) {
    while (routes_.size() > 1 && !stop(*routes_.back())) pop();
}

void NavigatorState::popUntilFirst() {
    // Compares addresses with the bottom route, so names play no part.
    popUntil([this](const Route& r) { return &r == routes_.front().get(); });
}

// Unlike maybePop() this acts on the given route, whether or not it is on top. A late call for a
// route that has already left does nothing.
void NavigatorState::dismissRoute(const RoutePtr& route) {
    if (route->navigator() != this) return;
    if (route->popBlocked()) {
        route->notifyPopInvoked(false);
        return;
    }
    if (guardTyped(route)) return;
    removeRoute(route);
}

void NavigatorState::removeRoute(const RoutePtr& route) {
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        if (routes_[i] != route) continue;
        if (routes_.size() == 1) return;  // the first page stays
        // Copied, since the argument may refer to the very element erased next. The route goes
        // without an exit animation, but its PopScopes are told that it was popped.
        RoutePtr r = routes_[i];
        routes_.erase(routes_.begin() + std::ptrdiff_t(i));
        setState();
        finish(r, {}, true);
        return;
    }
}

QStringList NavigatorState::routeNames() const {
    QStringList names;
    for (const auto& r : routes_) names << r->name();
    return names;
}

Route* ModalRoute::of(BuildContext& context) {
    const auto* s = context.dependOn<navigator_impl::ModalScope>();
    return s ? s->route : nullptr;
}

// Unlike of(), this registers no dependency, so the reader is not rebuilt when the route's
// position changes.
Route* ModalRoute::read(const Element& element) {
    const auto* s = element.read<navigator_impl::ModalScope>();
    return s ? s->route : nullptr;
}

// Checks each enclosing navigator in turn. For a page in navigator B, which sits in a page of A, a
// dialog pushed on A gives false: the route in B is current, but the page holding B is not.
// Outside any route the answer is true.
bool ModalRoute::isOnTop(const BuildContext& context) {
    const Element* e = &detail::elementOf(context);
    while (e) {
        const Route* r = read(*e);
        if (!r) return true;
        if (!r->isCurrent()) return false;
        NavigatorState* nav = r->navigator();
        if (!nav || !nav->mounted()) return true;
        e = detail::elementOf(nav->context()).parent();
    }
    return true;
}

std::unique_ptr<StateBase> PopScope::createState() const { return std::make_unique<PopScopeState>(); }

void PopScopeState::didChangeDependencies() {
    Route* r = ModalRoute::of(context());
    // Also runs when only the route's position has changed; returning here avoids registering this
    // scope twice.
    if (r == route_) return;
    detach();
    route_ = r;
    if (route_) route_->scopes_.push_back(this);
}

// The route keeps a raw pointer to this state, so it has to be taken out before the state goes or
// moves to another route.
void PopScopeState::detach() {
    if (!route_) return;
    auto& v = route_->scopes_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    route_ = nullptr;
}

void PopScopeState::dispose() { detach(); }

}  // namespace tk
