#pragma once
// The core of the toolkit: immutable widgets, the element tree that keeps
// state across rebuilds, states, inherited scopes and the build owner.
//
// A screen is a widget whose build() returns more widgets. Widgets are cheap
// values; elements are the long-lived nodes that keep state. After setState()
// only the dirty elements are rebuilt, once per frame, parents first.
#include "runtime/clock.h"
#include "runtime/task.h"
#include "toolkit/foundation.h"
#include "toolkit/notifier.h"

#include <QRectF>
#include <concepts>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tk {

class Widget;
class Element;
class BuildOwner;
class Binding;
class InheritedElement;
class StatefulElement;
class StateBase;
class FocusManager;
class FocusNode;
class BuildContext;
class ContextRef;

namespace detail {
// The element behind a context (toolkit code only; screens use BuildContext).
inline Element& elementOf(BuildContext& context);
inline const Element& elementOf(const BuildContext& context);
}  // namespace detail

// A shared handle to an immutable widget. Any widget value converts to it, so
// children lists can hold widgets of any type: {tk::Text("a"), tk::Icon(...)}.
class WidgetPtr {
public:
    WidgetPtr() = default;
    WidgetPtr(std::nullptr_t) {}
    template <typename T>
        requires std::derived_from<T, Widget>
    WidgetPtr(std::shared_ptr<T> p) : p_(std::move(p)) {}
    template <typename T>
        requires std::derived_from<std::decay_t<T>, Widget>
    WidgetPtr(T&& w) : p_(std::make_shared<const std::decay_t<T>>(std::forward<T>(w))) {}

    const Widget* get() const { return p_.get(); }
    const Widget* operator->() const { return p_.get(); }
    const Widget& operator*() const { return *p_; }
    explicit operator bool() const { return bool(p_); }
    bool operator==(const WidgetPtr& o) const { return p_ == o.p_; }
    const std::shared_ptr<const Widget>& shared() const { return p_; }

private:
    std::shared_ptr<const Widget> p_;
};

using WidgetBuilder = std::function<WidgetPtr(BuildContext&)>;
using VoidCallback = std::function<void()>;

// What the tester reads of a widget (and the renderer's accessibility names).
struct SemanticsData {
    std::optional<QString> label;
    std::optional<QString> value;  // the text a field holds
    std::optional<bool> enabled;
    std::optional<bool> selected;  // checked, toggled or selected
    std::optional<double> numeric;  // progress, slider
    std::optional<QString> errorText;
    std::optional<QString> tooltip;
    bool button = false;
    bool hidden = false;
};

// How a widget answers a tap or a long press (the tester's hit rules).
struct TapTarget {
    bool isTarget = false;  // a control that takes taps (enabled or not)
    VoidCallback onTap;  // empty when disabled
    VoidCallback onLongPress;
};

// What a screen sees of its place in the tree: scopes above it, ancestor
// states, the clock and whether it is still in the tree. Keep a ContextRef
// (ref()) in a callback or coroutine that may outlive the build, never the
// context itself.
class BuildContext {
public:
    // The nearest scope of type T above, subscribing to its changes.
    template <typename T>
    const T* dependOn();
    // The nearest scope of type T above, without subscribing.
    template <typename T>
    const T* read() const;
    // The state of type S of the nearest stateful widget above.
    template <typename S>
    S* findAncestorState() const;
    // The same, the outermost one.
    template <typename S>
    S* findRootAncestorState() const;
    rt::Clock& clock() const;
    // True while the widget is in the tree.
    bool mounted() const;
    // A weak reference that can be asked mounted() after an await.
    ContextRef ref() const;

protected:
    BuildContext() = default;
    ~BuildContext() = default;
};

// A weak reference to a context: safe to keep in callbacks and coroutines.
//   auto ref = ctx.ref();
//   auto r = co_await std::move(task);
//   if (!ref.mounted()) co_return;
//   tk::Navigator::pop(*ref, r);
class ContextRef {
public:
    ContextRef() = default;
    bool mounted() const { return alive_ && *alive_; }
    explicit operator bool() const { return mounted(); }
    // Null once the element left the tree.
    BuildContext* get() const;
    BuildContext& operator*() const { return *get(); }
    BuildContext* operator->() const { return get(); }

private:
    friend class BuildContext;
    ContextRef(std::shared_ptr<const bool> alive, Element* e) : alive_(std::move(alive)), element_(e) {}
    std::shared_ptr<const bool> alive_;
    Element* element_ = nullptr;
};

// A typed handle on the state of one stateful widget, given as that widget's
// key: `.key = formKey` (a FormKey is a StateKey<FormState>). currentState()
// is null while no such widget is mounted.
class StateKeyBase {
public:
    StateKeyBase();
    StateKeyBase(const StateKeyBase&) = delete;
    StateKeyBase& operator=(const StateKeyBase&) = delete;
    BuildContext* currentContext() const;

protected:
    StateBase* currentStateBase() const;

private:
    friend class Key;
    friend class StatefulElement;
    struct Slot {
        StatefulElement* element = nullptr;
        QString id;
    };
    std::shared_ptr<Slot> slot_;
};

template <typename S>
class StateKey : public StateKeyBase {
public:
    S* currentState() const { return dynamic_cast<S*>(currentStateBase()); }
};

class Widget {
public:
    explicit Widget(Key key = {}) : key_(std::move(key)) {}
    virtual ~Widget();
    const Key& key() const { return key_; }
    virtual std::unique_ptr<Element> createElement(const WidgetPtr& self) const = 0;
    virtual void describe(SemanticsData&) const {}
    virtual TapTarget tapTarget() const { return {}; }
    QString typeName() const { return tk::typeName(typeid(*this)); }

    // Same runtime type and key: the element can be updated in place.
    static bool canUpdate(const Widget& a, const Widget& b) {
        return typeid(a) == typeid(b) && a.key_.sameIdentity(b.key_);
    }

private:
    Key key_;
};

class StatelessWidget : public Widget {
public:
    using Widget::Widget;
    virtual WidgetPtr build(BuildContext& context) const = 0;
    std::unique_ptr<Element> createElement(const WidgetPtr& self) const override;
};

class StatefulWidget : public Widget {
public:
    using Widget::Widget;
    virtual std::unique_ptr<StateBase> createState() const = 0;
    std::unique_ptr<Element> createElement(const WidgetPtr& self) const override;
};

// The mutable part of a stateful widget, kept by its element across rebuilds.
// Its token() flips to dead when the state is disposed; its member coroutines
// carry it (rt::Owner), so none of them is resumed after that: the frame is
// destroyed where it waits, and no co_await needs a check after it.
class StateBase : public rt::Owner {
public:
    virtual ~StateBase();
    bool mounted() const { return element_ != nullptr; }
    BuildContext& context() const;

    // Runs `fn` and marks the state for a rebuild in the next frame. Several
    // calls before the frame give one rebuild. Ignored once disposed.
    void setState(const std::function<void()>& fn = {});
    // Runs `fn` after the next frame, if the state is still mounted then.
    void addPostFrameCallback(std::function<void()> fn);

    // Runs work that belongs to this state. `then` gets the result only while
    // the state is mounted (a load that ends after the screen closed touches
    // nothing); a failure goes to `onError` while mounted, else to the
    // runtime's escape handler. Work that is a member coroutine of the state
    // ends with it; a service's work given here runs to its end.
    template <typename T>
    void run(rt::Task<T> work, std::function<void(T)> then = {},
             std::function<void(std::exception_ptr)> onError = {});
    void run(rt::Task<void> work, std::function<void()> then = {},
             std::function<void(std::exception_ptr)> onError = {});

    virtual void initState() {}
    virtual void didChangeDependencies() {}
    virtual void dispose() {}
    virtual WidgetPtr build(BuildContext& context) = 0;

protected:
    const WidgetPtr& widgetPtr() const { return widget_; }
    virtual void didUpdateWidgetBase(const Widget& oldWidget) { (void)oldWidget; }

private:
    friend class StatefulElement;
    template <typename T>
    static rt::Task<void> runGuarded(rt::LiveToken token, rt::Task<T> work, std::function<void(T)> then,
                                     std::function<void(std::exception_ptr)> onError);
    static rt::Task<void> runGuardedVoid(rt::LiveToken token, rt::Task<void> work, std::function<void()> then,
                                         std::function<void(std::exception_ptr)> onError);
    StatefulElement* element_ = nullptr;
    WidgetPtr widget_;
};

template <typename T>
rt::Task<void> StateBase::runGuarded(rt::LiveToken token, rt::Task<T> work, std::function<void(T)> then,
                                     std::function<void(std::exception_ptr)> onError) {
    std::optional<T> value;
    std::exception_ptr error;
    try {
        value.emplace(co_await std::move(work));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (token && onError) {
            onError(error);
            co_return;
        }
        std::rethrow_exception(error);  // to the escape handler
    }
    if (token && then) then(std::move(*value));
}

template <typename T>
void StateBase::run(rt::Task<T> work, std::function<void(T)> then, std::function<void(std::exception_ptr)> onError) {
    rt::spawn(runGuarded<T>(token(), std::move(work), std::move(then), std::move(onError)));
}

template <typename W>
class State : public StateBase {
public:
    const W& widget() const { return static_cast<const W&>(*widgetPtr()); }
    virtual void didUpdateWidget(const W& oldWidget) { (void)oldWidget; }

protected:
    void didUpdateWidgetBase(const Widget& oldWidget) final { didUpdateWidget(static_cast<const W&>(oldWidget)); }
};

// A widget with one child that passes it through.
class ProxyWidget : public Widget {
public:
    ProxyWidget(Key key, WidgetPtr child) : Widget(std::move(key)), child_(std::move(child)) {}
    const WidgetPtr& child() const { return child_; }

private:
    WidgetPtr child_;
};

// A scope that descendants look up by its type. Those who look it up with
// dependOn<T>() are rebuilt when it changes (updateShouldNotify); read<T>()
// does not subscribe.
class InheritedWidget : public ProxyWidget {
public:
    using ProxyWidget::ProxyWidget;
    virtual bool updateShouldNotify(const InheritedWidget& oldWidget) const = 0;
    // True for a scope that every primitive below is drawn by (the text
    // direction): each primitive depends on it without asking.
    virtual bool affectsRendering() const { return false; }
    std::unique_ptr<Element> createElement(const WidgetPtr& self) const override;
};

// An inherited scope over a listenable: its dependents are rebuilt whenever
// the listenable notifies (and when the listenable is replaced).
class InheritedNotifierBase : public InheritedWidget {
public:
    InheritedNotifierBase(Key key, std::shared_ptr<Listenable> l, WidgetPtr child)
        : InheritedWidget(std::move(key), std::move(child)), listenable_(std::move(l)) {}
    Listenable* listenable() const { return listenable_.get(); }
    const std::shared_ptr<Listenable>& sharedListenable() const { return listenable_; }
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return static_cast<const InheritedNotifierBase&>(old).listenable_ != listenable_;
    }
    std::unique_ptr<Element> createElement(const WidgetPtr& self) const override;

protected:
    std::shared_ptr<Listenable> listenable_;
};

template <typename T>
class InheritedNotifier : public InheritedNotifierBase {
public:
    InheritedNotifier(Key key, std::shared_ptr<T> n, WidgetPtr child)
        : InheritedNotifierBase(std::move(key), n, std::move(child)), typed_(std::move(n)) {}
    const std::shared_ptr<T>& notifier() const { return typed_; }

private:
    std::shared_ptr<T> typed_;
};

// A primitive: the renderer draws it; the core only reconciles its children.
class RenderWidget : public Widget {
public:
    using Widget::Widget;
    virtual std::span<const WidgetPtr> children() const { return {}; }
    // True when nothing the renderer shows differs from `old` (callbacks and
    // children aside: handlers are looked up when events arrive).
    virtual bool sameRender(const RenderWidget& old) const { (void)old; return false; }
    // Looks up the scopes whose change must redraw it (theme, text style, ...).
    virtual void addDependencies(Element& element) const { (void)element; }
    // The focus node of a widget that takes the keyboard focus (a text field).
    virtual FocusNode* focusNode() const { return nullptr; }
    std::unique_ptr<Element> createElement(const WidgetPtr& self) const override;
};

class SingleChildRenderWidget : public RenderWidget {
public:
    SingleChildRenderWidget(Key key, WidgetPtr child) : RenderWidget(std::move(key)), child_(std::move(child)) {}
    std::span<const WidgetPtr> children() const override {
        return child_ ? std::span<const WidgetPtr>(&child_, 1) : std::span<const WidgetPtr>();
    }
    const WidgetPtr& child() const { return child_; }

private:
    WidgetPtr child_;
};

// ---------------------------------------------------------------- elements

// The scopes above an element, by type. `forRender` lists the scopes every
// primitive below depends on (those whose widget affectsRendering()).
struct InheritedMap {
    std::unordered_map<std::type_index, InheritedElement*> byType;
    std::vector<InheritedElement*> forRender;
};

class Element : public BuildContext {
public:
    enum class Lifecycle { initial, active, inactive, defunct };

    explicit Element(WidgetPtr widget);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const Widget& widget() const { return *widget_; }
    const WidgetPtr& widgetPtr() const { return widget_; }
    bool mounted() const { return lifecycle_ == Lifecycle::active; }
    Lifecycle lifecycle() const { return lifecycle_; }
    Element* parent() const { return parent_; }
    int depth() const { return depth_; }
    BuildOwner& owner() const { return *owner_; }
    Binding& binding() const;
    rt::Clock& clock() const;
    // Shared flag that turns false when the element leaves the tree.
    std::shared_ptr<const bool> aliveFlag() const;

    // Subscribes to the scope of this exact type (a widget registering what
    // it depends on); null when none is above.
    const InheritedElement* dependOnType(std::type_index t);
    template <typename W>
    const W* findAncestorWidget() const {
        for (Element* p = parent_; p; p = p->parent_)
            if (auto* w = dynamic_cast<const W*>(p->widget_.get())) return w;
        return nullptr;
    }
    InheritedElement* inheritedOf(std::type_index t) const;

    virtual void visitChildren(const std::function<void(Element*)>& fn) const { (void)fn; }
    void markNeedsBuild();
    bool dirty() const { return dirty_; }
    // Scope lookup used by BuildContext.
    const Widget* dependOnWidget(std::type_index t);
    const Widget* readWidget(std::type_index t) const;

    // Render bookkeeping: set when what the renderer shows for this element
    // (its own look or its list of children) changed since the last sync.
    bool needsRenderSync() const { return needsRenderSync_; }
    bool subtreeNeedsRenderSync() const { return subtreeNeedsRenderSync_; }
    void markNeedsRenderSync();
    void clearRenderSync() { needsRenderSync_ = subtreeNeedsRenderSync_ = false; }
    virtual bool isRenderElement() const { return false; }

    // --- driven by the framework
    virtual void mount(Element* parent);
    virtual void update(const WidgetPtr& newWidget);
    void rebuild();
    // Marks dirty and rebuilds now (a parent handed in a new widget).
    void forceRebuild();
    virtual void didChangeDependencies() { markNeedsBuild(); }
    virtual void deactivate();
    virtual void unmount();

protected:
    virtual void performRebuild() { dirty_ = false; }
    std::unique_ptr<Element> updateChild(std::unique_ptr<Element> child, const WidgetPtr& newWidget);
    // Keyed reconciliation of a list of children; null widgets are skipped.
    std::vector<std::unique_ptr<Element>> updateChildren(std::vector<std::unique_ptr<Element>> old,
                                                         std::span<const WidgetPtr> widgets);
    void deactivateChild(std::unique_ptr<Element> child);
    std::unique_ptr<Element> inflate(const WidgetPtr& w);
    // Called when a child element was replaced, added or removed.
    virtual void childrenChanged();
    static const Widget& inheritedWidget(InheritedElement* e);

    WidgetPtr widget_;
    std::shared_ptr<const InheritedMap> inherited_;

    void addDependency(InheritedElement* e);

private:
    friend class BuildOwner;
    friend class Binding;
    void deactivateRecursively();
    void unmountRecursively();

    Element* parent_ = nullptr;
    BuildOwner* owner_ = nullptr;
    int depth_ = 0;
    Lifecycle lifecycle_ = Lifecycle::initial;
    bool dirty_ = true;
    bool inDirtyList_ = false;
    bool needsRenderSync_ = false;
    bool subtreeNeedsRenderSync_ = false;
    std::vector<InheritedElement*> dependencies_;
    mutable std::shared_ptr<bool> alive_;  // made on first ref()

protected:
    bool inBuild_ = false;  // inside this element's own build()
    bool rebuildAfterBuild_ = false;  // asked for a rebuild during its own build()
};

class ComponentElement : public Element {
public:
    using Element::Element;
    void mount(Element* parent) override;
    void visitChildren(const std::function<void(Element*)>& fn) const override {
        if (child_) fn(child_.get());
    }
    Element* child() const { return child_.get(); }

protected:
    virtual WidgetPtr build() = 0;
    void performRebuild() override;
    void childrenChanged() override;
    // Builds; an exception becomes an error box and a report.
    WidgetPtr guardedBuild();

private:
    std::unique_ptr<Element> child_;
};

class StatelessElement : public ComponentElement {
public:
    using ComponentElement::ComponentElement;
    void update(const WidgetPtr& newWidget) override;

protected:
    WidgetPtr build() override;
};

class StatefulElement : public ComponentElement {
public:
    StatefulElement(WidgetPtr widget, std::unique_ptr<StateBase> state);
    ~StatefulElement() override;
    StateBase* state() const { return state_.get(); }
    void mount(Element* parent) override;
    void update(const WidgetPtr& newWidget) override;
    void didChangeDependencies() override;
    void unmount() override;

protected:
    WidgetPtr build() override;
    void performRebuild() override;

private:
    void bindKey(bool bind);
    std::unique_ptr<StateBase> state_;
    bool depsChanged_ = false;
    std::exception_ptr initError_;  // initState failed: build shows it
};

class ProxyElement : public ComponentElement {
public:
    using ComponentElement::ComponentElement;
    void update(const WidgetPtr& newWidget) override;

protected:
    WidgetPtr build() override { return static_cast<const ProxyWidget&>(widget()).child(); }
    virtual void updated(const ProxyWidget& oldWidget) { (void)oldWidget; }
};

class InheritedElement : public ProxyElement {
public:
    using ProxyElement::ProxyElement;
    void mount(Element* parent) override;
    void deactivate() override;
    void addDependent(Element* e) { dependents_.insert(e); }
    void removeDependent(Element* e) { dependents_.erase(e); }
    std::size_t dependentCount() const { return dependents_.size(); }
    // Marks every dependent for a rebuild.
    void notifyDependents();

protected:
    void updated(const ProxyWidget& oldWidget) override;
    // Mounts and registers the scope without building its child.
    void enterScope(Element* parent);

private:
    std::unordered_set<Element*> dependents_;
};

class InheritedNotifierElement : public InheritedElement {
public:
    using InheritedElement::InheritedElement;
    void mount(Element* parent) override;
    void unmount() override;
    void deactivate() override;

protected:
    void updated(const ProxyWidget& oldWidget) override;

private:
    void listen();
    ListenerSlot slot_;
    // The listenable listened to, kept until the slot moves away from it: the
    // widget that brought it may be gone by then.
    std::shared_ptr<Listenable> held_;
};

// The element of a primitive: keeps its children in order, by type and key.
class RenderElement : public Element {
public:
    using Element::Element;
    bool isRenderElement() const override { return true; }
    void mount(Element* parent) override;
    void update(const WidgetPtr& newWidget) override;
    void visitChildren(const std::function<void(Element*)>& fn) const override {
        for (auto& c : children_) fn(c.get());
    }
    const std::vector<std::unique_ptr<Element>>& children() const { return children_; }

protected:
    void performRebuild() override;

private:
    void addRenderDependencies();
    std::vector<std::unique_ptr<Element>> children_;
};

// ------------------------------------------------------- build context

namespace detail {
inline Element& elementOf(BuildContext& context) { return static_cast<Element&>(context); }
inline const Element& elementOf(const BuildContext& context) { return static_cast<const Element&>(context); }
}  // namespace detail

template <typename T>
const T* BuildContext::dependOn() {
    return static_cast<const T*>(detail::elementOf(*this).dependOnWidget(typeid(T)));
}

template <typename T>
const T* BuildContext::read() const {
    return static_cast<const T*>(detail::elementOf(*this).readWidget(typeid(T)));
}

template <typename S>
S* BuildContext::findAncestorState() const {
    for (Element* p = detail::elementOf(*this).parent(); p; p = p->parent())
        if (auto* se = dynamic_cast<StatefulElement*>(p))
            if (auto* s = dynamic_cast<S*>(se->state())) return s;
    return nullptr;
}

template <typename S>
S* BuildContext::findRootAncestorState() const {
    S* found = nullptr;
    for (Element* p = detail::elementOf(*this).parent(); p; p = p->parent())
        if (auto* se = dynamic_cast<StatefulElement*>(p))
            if (auto* s = dynamic_cast<S*>(se->state())) found = s;
    return found;
}

inline rt::Clock& BuildContext::clock() const { return detail::elementOf(*this).clock(); }
inline bool BuildContext::mounted() const { return detail::elementOf(*this).mounted(); }
inline ContextRef BuildContext::ref() const {
    const Element& e = detail::elementOf(*this);
    return ContextRef(e.aliveFlag(), const_cast<Element*>(&e));
}
inline BuildContext* ContextRef::get() const { return mounted() ? element_ : nullptr; }

// ------------------------------------------------------------ build owner

class BuildOwner {
public:
    explicit BuildOwner(Binding& binding) : binding_(binding) {}
    Binding& binding() const { return binding_; }
    void scheduleBuildFor(Element* e);
    // Rebuilds every dirty element, parents before children.
    void buildScope();
    // Unmounts what the last build removed.
    void finalizeTree();
    void addInactive(std::unique_ptr<Element> e) { inactive_.push_back(std::move(e)); }
    bool hasDirty() const { return !dirty_.empty(); }
    bool building() const { return building_; }
    // Element rebuilds (builds of stateless and stateful widgets) so far.
    std::uint64_t rebuildCount() const { return rebuilds_; }
    void countRebuild() { ++rebuilds_; }
    // Told of every element being unmounted (the renderer drops its view).
    std::function<void(Element*)> onUnmount;
    // An element asked for a rebuild during its own build: built next frame.
    void scheduleAfterBuild(Element* e) { deferred_.push_back(e); }

private:
    Binding& binding_;
    std::vector<Element*> dirty_;
    std::vector<Element*> deferred_;
    std::vector<std::unique_ptr<Element>> inactive_;
    bool building_ = false;
    bool resort_ = false;
    std::uint64_t rebuilds_ = 0;
};

// Screen metrics handed in by the host (window size and preferences).
struct MediaQueryData {
    double width = 800;
    double height = 600;
    double devicePixelRatio = 1.0;
    double textScaleFactor = 1.0;
    bool disableAnimations = false;  // the platform asks for reduced motion
    bool highContrast = false;
    Brightness platformBrightness = Brightness::light;
    Insets padding;  // safe-area insets
    bool operator==(const MediaQueryData&) const = default;
};

// A pointer (mouse button or finger) going down or coming up anywhere in the
// tree's window, in logical pixels from the window's top-left corner. The host
// tells the binding; listeners only watch, nothing consumes the event.
struct PointerEvent {
    enum class Kind { down, up };
    Kind kind = Kind::down;
    double x = 0, y = 0;
};

// An exception thrown by a widget's build() (or its state's initState): the
// element shows an error box in its place instead.
struct BuildError {
    QString widget;  // the type name of the widget that failed
    QString message;
};

// Owns the element tree and runs frames: build the dirty elements, unmount
// what was removed, tell the frame listeners (the renderer), then run the
// post-frame callbacks.
class Binding {
public:
    explicit Binding(rt::Clock& clock);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    // Mounts the root on first use, else updates it; draws at the next frame.
    void setRoot(WidgetPtr root);
    Element* rootElement() const;
    void scheduleFrame();
    bool frameScheduled() const { return frameScheduled_; }
    void drawFrame();
    void addPostFrameCallback(std::function<void()> fn);
    ListenerId addFrameListener(std::function<void()> fn);
    void removeFrameListener(ListenerId id);
    // Asked for when a frame is needed; the host draws it soon (the tester on pump).
    std::function<void()> onFrameRequested;
    // Pointers going down and up anywhere in the window (told by the host).
    ListenerId addPointerListener(std::function<void(const PointerEvent&)> fn);
    void removePointerListener(ListenerId id);
    void dispatchPointer(const PointerEvent& event);

    rt::Clock& clock() const { return clock_; }
    BuildOwner& owner() { return owner_; }
    std::uint64_t framesDrawn() const { return frames_; }

    const MediaQueryData& window() const { return window_.value(); }
    void setWindow(const MediaQueryData& w) { window_.setValue(w); }
    ValueNotifier<MediaQueryData>& windowNotifier() { return window_; }

    // Whether the window shows the tree (the host tells). While hidden no frame
    // is asked of the host and the tickers pause; a frame asked for meanwhile
    // is asked for when the window is shown again.
    bool visible() const { return visible_.value(); }
    void setVisible(bool visible);
    Listenable& visibilityNotifier() { return visible_; }

    // Unmounts the whole tree (states are disposed).
    void teardown();

    // Told of every build that failed. The default prints to stderr; the
    // tester fails the test.
    std::function<void(const BuildError&)> onBuildError;
    void reportBuildError(const BuildError& e);

    // Keyboard focus, traversal and shortcuts of this tree.
    FocusManager& focusManager() { return *focus_; }

    // Where an element is drawn in the window, in logical pixels (told by the
    // host that shows the tree; none without one, as in the tester).
    std::function<std::optional<QRectF>(const Element&)> rectOf;

private:
    rt::Clock& clock_;
    std::unique_ptr<FocusManager> focus_;
    BuildOwner owner_;
    std::unique_ptr<Element> root_;
    bool frameScheduled_ = false;
    bool inFrame_ = false;
    std::uint64_t frames_ = 0;
    std::vector<std::function<void()>> postFrame_;
    std::vector<std::pair<ListenerId, std::function<void()>>> frameListeners_;
    std::vector<std::pair<ListenerId, std::function<void(const PointerEvent&)>>> pointerListeners_;
    ListenerId nextListener_ = 1;
    ValueNotifier<MediaQueryData> window_;
    ValueNotifier<bool> visible_{true};
};

// ---------------------------------------------------------------- helpers

// Builds its child with a context of its own.
class Builder : public StatelessWidget {
public:
    explicit Builder(WidgetBuilder builder, Key key = {}) : StatelessWidget(std::move(key)), builder_(std::move(builder)) {}
    WidgetPtr build(BuildContext& context) const override { return builder_(context); }

private:
    WidgetBuilder builder_;
};

// Rebuilds its builder whenever the listenable notifies.
class ListenableBuilder : public StatefulWidget {
public:
    struct Args {
        std::shared_ptr<Listenable> listenable;
        std::function<WidgetPtr(BuildContext&, const WidgetPtr& child)> builder;
        WidgetPtr child;  // handed to the builder unchanged
        Key key;
    };
    explicit ListenableBuilder(Args a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    Args args;
};

}  // namespace tk
