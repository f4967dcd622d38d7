/*
 * Keeps a tree of elements in step with the widgets that describe it. A setState or a changed
 * scope puts an element in the build owner's dirty list and asks the binding for a frame;
 * drawFrame then rebuilds the listed elements, parents first, and updateChild decides whether a
 * child is kept, updated, replaced or dropped. Dropped elements wait as inactive until
 * finalizeTree unmounts them after the build, so pointers to them stay valid during the pass.
 * Scopes are found through a map by type that children take over from their parent at mount.
 */
#include "toolkit/framework.h"

#include "toolkit/async.h"
#include "toolkit/error_box.h"
#include "toolkit/focus.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cxxabi.h>
#include <deque>
#include <map>
#include <stdexcept>

namespace tk {

QString typeName(const std::type_info& t) {
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    QString s = QString::fromUtf8(status == 0 && d ? d : t.name());
    // The demangler allocates its result with malloc, so it is freed here; free accepts the null
    // of a failed call.
    std::free(d);
    // Drop template arguments and namespaces: "tk::Radio<int>" -> "Radio".
    const int lt = s.indexOf(QLatin1Char('<'));
    // Cut first, so that the last "::" found below is not one inside the arguments:
    // tk::Radio<ns::T> would otherwise give "T>".
    if (lt >= 0) s.truncate(lt);
    const int colons = s.lastIndexOf(QLatin1String("::"));
    if (colons >= 0) s = s.mid(colons + 2);
    return s;
}

// Rethrows the stored exception to learn its type. A null pointer throws nothing and gives an
// empty string.
QString describeException(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
    return {};
}

Widget::~Widget() = default;

std::unique_ptr<Element> StatelessWidget::createElement(const WidgetPtr& self) const {
    return std::make_unique<StatelessElement>(self);
}

std::unique_ptr<Element> StatefulWidget::createElement(const WidgetPtr& self) const {
    return std::make_unique<StatefulElement>(self, createState());
}

std::unique_ptr<Element> InheritedWidget::createElement(const WidgetPtr& self) const {
    return std::make_unique<InheritedElement>(self);
}

std::unique_ptr<Element> InheritedNotifierBase::createElement(const WidgetPtr& self) const {
    return std::make_unique<InheritedNotifierElement>(self);
}

std::unique_ptr<Element> RenderWidget::createElement(const WidgetPtr& self) const {
    return std::make_unique<RenderElement>(self);
}

// ------------------------------------------------------------------ state

StateBase::~StateBase() = default;

BuildContext& StateBase::context() const {
    Q_ASSERT(element_);
    return *element_;
}

void StateBase::setState(const std::function<void()>& fn) {
    if (!element_) return;
    // fn runs at once, before the rebuild is asked for. It may end this state's element, hence the
    // second test of element_.
    if (fn) fn();
    if (element_) element_->markNeedsBuild();
}

// The token is tested after the await, because the state may end while the work runs; then is
// skipped in that case. It runs outside the try, so an exception thrown by then is not handed to
// onError. An error without a live state or a handler is thrown on.
rt::Task<void> StateBase::runGuardedVoid(rt::LiveToken token, rt::Task<void> work, std::function<void()> then,
                                         std::function<void(std::exception_ptr)> onError) {
    std::exception_ptr error;
    try {
        co_await std::move(work);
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
    if (token && then) then();
}

void StateBase::run(rt::Task<void> work, std::function<void()> then, std::function<void(std::exception_ptr)> onError) {
    rt::spawn(runGuardedVoid(token(), std::move(work), std::move(then), std::move(onError)));
}

// ------------------------------------------------------------- state keys

StateKeyBase::StateKeyBase() : slot_(std::make_shared<Slot>()) {
    // One counter for the whole process numbers the ids: the first key gets state-1, the next
    // state-2, each behind a control character. Key compares by this text, so two state keys do
    // not match each other.
    static std::atomic<std::uint64_t> next{1};
    slot_->id = QStringLiteral("\u0001state-%1").arg(next++);
}

// Null until an element with this key is mounted and again after it is unmounted, so callers must
// be ready for null.
StateBase* StateKeyBase::currentStateBase() const { return slot_->element ? slot_->element->state() : nullptr; }

BuildContext* StateKeyBase::currentContext() const { return slot_->element; }

// The slot is shared, not copied: when bindKey writes the element through the widget's key, the
// StateKey sees it too.
Key::Key(const StateKeyBase& k) : v_(k.slot_->id), slot_(k.slot_) {}

void StateBase::addPostFrameCallback(std::function<void()> fn) {
    if (!element_) return;
    // The token travels with the callback, which does nothing if the state ends before the frame
    // is over.
    element_->binding().addPostFrameCallback([alive = token(), fn = std::move(fn)] {
        if (alive) fn();
    });
}

// ---------------------------------------------------------------- element

Element::Element(WidgetPtr widget) : widget_(std::move(widget)) {}
Element::~Element() = default;

Binding& Element::binding() const { return owner_->binding(); }
rt::Clock& Element::clock() const { return owner_->binding().clock(); }

std::shared_ptr<const bool> Element::aliveFlag() const {
    // Made on the first request. Holders share the one flag, and unmount sets it to false, so they
    // can tell that the element is gone without touching it.
    if (!alive_) alive_ = std::make_shared<bool>(lifecycle_ == Lifecycle::active || lifecycle_ == Lifecycle::initial);
    return alive_;
}

const Widget* Element::dependOnWidget(std::type_index t) {
    InheritedElement* e = inheritedOf(t);
    if (!e) return nullptr;
    addDependency(e);
    return &inheritedWidget(e);
}

// Unlike dependOnWidget, this does not register the element, so a later change of the scope does
// not rebuild it.
const Widget* Element::readWidget(std::type_index t) const {
    InheritedElement* e = inheritedOf(t);
    return e ? &inheritedWidget(e) : nullptr;
}

const InheritedElement* Element::dependOnType(std::type_index t) {
    InheritedElement* e = inheritedOf(t);
    if (e) addDependency(e);
    return e;
}

InheritedElement* Element::inheritedOf(std::type_index t) const {
    if (!inherited_) return nullptr;
    auto it = inherited_->byType.find(t);
    return it == inherited_->byType.end() ? nullptr : it->second;
}

const Widget& Element::inheritedWidget(InheritedElement* e) { return e->widget(); }

void Element::addDependency(InheritedElement* e) {
    // A scope is listed once however often a build asks for it. The two lists mirror each other,
    // and deactivate relies on that to take the element off every scope it uses.
    if (std::find(dependencies_.begin(), dependencies_.end(), e) != dependencies_.end()) return;
    dependencies_.push_back(e);
    e->addDependent(this);
}

void Element::markNeedsBuild() {
    if (lifecycle_ != Lifecycle::active) return;
    if (inBuild_) {
        // A setState from inside its own build: built again in the next frame.
        rebuildAfterBuild_ = true;
        return;
    }
    // Already marked, so a rebuild is on its way; several setState calls before the frame give one
    // rebuild.
    if (dirty_) return;
    dirty_ = true;
    owner_->scheduleBuildFor(this);
}

// The climb stops at the first ancestor already flagged, because a flagged element has its whole
// line of ancestors flagged. With A over B over C and D, marking C flags C, B and A; marking D
// afterwards flags D and stops at B.
void Element::markNeedsRenderSync() {
    needsRenderSync_ = true;
    for (Element* p = this; p && !p->subtreeNeedsRenderSync_; p = p->parent_) p->subtreeNeedsRenderSync_ = true;
    if (owner_ && !owner_->building()) owner_->binding().scheduleFrame();
}

void Element::mount(Element* parent) {
    parent_ = parent;
    if (parent) {
        owner_ = parent->owner_;
        depth_ = parent->depth_ + 1;
        // The parent's map is shared, not copied. Only a scope replaces it with a map of its own,
        // in enterScope.
        inherited_ = parent->inherited_;
    }
    lifecycle_ = Lifecycle::active;
}

void Element::update(const WidgetPtr& newWidget) { widget_ = newWidget; }

// Sets dirty_ directly, so the rebuild happens now and the element is not put in the dirty list.
void Element::forceRebuild() {
    dirty_ = true;
    rebuild();
}

void Element::rebuild() {
    if (lifecycle_ != Lifecycle::active || !dirty_) return;
    performRebuild();
}

void Element::childrenChanged() { markNeedsRenderSync(); }

// Mounting a component builds it, and that build inflates its child in turn, so the whole subtree
// exists when this returns. The parent is not told here; callers call childrenChanged themselves.
std::unique_ptr<Element> Element::inflate(const WidgetPtr& w) {
    auto e = w->createElement(w);
    e->owner_ = owner_;
    e->mount(this);
    return e;
}

std::unique_ptr<Element> Element::updateChild(std::unique_ptr<Element> child, const WidgetPtr& newWidget) {
    if (!newWidget) {
        if (child) {
            deactivateChild(std::move(child));
            childrenChanged();
        }
        return nullptr;
    }
    if (child) {
        // The same widget object carries no new configuration, so the walk stops here unless the
        // child was marked itself. This lets a builder rebuild around a child it was given without
        // rebuilding that child.
        if (child->widget_ == newWidget) {
            if (child->dirty_) child->rebuild();
            return child;
        }
        if (Widget::canUpdate(*child->widget_, *newWidget)) {
            child->update(newWidget);
            return child;
        }
        deactivateChild(std::move(child));
    }
    auto e = inflate(newWidget);
    childrenChanged();
    return e;
}

// Matches old elements to new widgets so that state survives moves. With old keys a b c d and new
// keys a c b d, all of one type, a is the prefix and d the suffix; the middle queues b at index 1
// and c at index 2, then c and b each find their old element, and nothing is made or dropped.
std::vector<std::unique_ptr<Element>> Element::updateChildren(std::vector<std::unique_ptr<Element>> old,
                                                              std::span<const WidgetPtr> widgets) {
    // Non-null widgets only: screens may leave holes for absent parts.
    std::vector<const WidgetPtr*> nw;
    nw.reserve(widgets.size());
    for (const auto& w : widgets)
        if (w) nw.push_back(&w);

    std::vector<std::unique_ptr<Element>> result(nw.size());
    // Says whether the set or order of children may differ, which childrenChanged must report.
    // Updates in place leave it false.
    bool changed = old.size() != nw.size();
    std::size_t newTop = 0, oldTop = 0;
    std::size_t newBottom = nw.size(), oldBottom = old.size();

    // Matching prefix.
    while (newTop < newBottom && oldTop < oldBottom && Widget::canUpdate(old[oldTop]->widget(), **nw[newTop])) {
        result[newTop] = updateChild(std::move(old[oldTop]), *nw[newTop]);
        ++newTop;
        ++oldTop;
    }
    // Matching suffix (updated after the middle, as in the original order).
    while (newTop < newBottom && oldTop < oldBottom &&
           Widget::canUpdate(old[oldBottom - 1]->widget(), **nw[newBottom - 1])) {
        // The suffix is only counted here; its elements are updated in the last loop.
        --newBottom;
        --oldBottom;
    }
    // A middle on either side counts as a change even when each of its elements is reused, because
    // their order may differ.
    if (oldTop != oldBottom || newTop != newBottom) changed = true;

    // The middle: keyed old children can move; unkeyed ones are replaced.
    // Duplicate keys are matched in order of appearance.
    std::map<QString, std::deque<std::size_t>> keyed;
    for (std::size_t i = oldTop; i < oldBottom; ++i) {
        const Key& k = old[i]->widget().key();
        if (!k.identifies()) {
            // Without an identifying key there is nothing to find it by later, so it is dropped
            // now.
            deactivateChild(std::move(old[i]));
        } else {
            keyed[k.value()].push_back(i);
        }
    }
    for (std::size_t n = newTop; n < newBottom; ++n) {
        const WidgetPtr& w = *nw[n];
        std::unique_ptr<Element> reuse;
        if (w->key().identifies()) {
            auto it = keyed.find(w->key().value());
            if (it != keyed.end()) {
                auto& q = it->second;
                for (auto qi = q.begin(); qi != q.end(); ++qi) {
                    // An equal key is not enough: an element whose widget cannot be updated to the
                    // new one stays in the queue and is dropped after the loop.
                    if (Widget::canUpdate(old[*qi]->widget(), *w)) {
                        reuse = std::move(old[*qi]);
                        q.erase(qi);
                        break;
                    }
                }
            }
        }
        if (reuse) {
            result[n] = updateChild(std::move(reuse), w);
        } else {
            result[n] = inflate(w);
        }
    }
    // What is still queued was claimed by no new widget.
    for (auto& [k, q] : keyed)
        for (std::size_t i : q) deactivateChild(std::move(old[i]));

    // The suffix.
    for (std::size_t n = newBottom, o = oldBottom; n < nw.size(); ++n, ++o)
        result[n] = updateChild(std::move(old[o]), *nw[n]);

    if (changed) childrenChanged();
    return result;
}

void Element::deactivateChild(std::unique_ptr<Element> child) {
    if (!child) return;
    // The subtree leaves its scopes at once, but the owner keeps it alive until finalizeTree. The
    // dirty list may still point into it, and buildScope skips such elements by their lifecycle.
    child->deactivateRecursively();
    owner_->addInactive(std::move(child));
}

void Element::deactivateRecursively() {
    deactivate();
    visitChildren([](Element* c) { c->deactivateRecursively(); });
}

void Element::deactivate() {
    for (InheritedElement* d : dependencies_) d->removeDependent(this);
    dependencies_.clear();
    lifecycle_ = Lifecycle::inactive;
}

void Element::unmountRecursively() {
    // Children go first, so a child's dispose can still use a state above it: a text field takes
    // itself off its form before the form is unmounted.
    visitChildren([](Element* c) { c->unmountRecursively(); });
    unmount();
}

void Element::unmount() {
    // Leaves the scopes first if that has not happened yet, so that none keeps a pointer to a
    // defunct element.
    if (lifecycle_ == Lifecycle::active) deactivate();
    if (owner_ && owner_->onUnmount) owner_->onUnmount(this);
    lifecycle_ = Lifecycle::defunct;
    if (alive_) *alive_ = false;
}

// ------------------------------------------------------------ components

void ComponentElement::mount(Element* parent) {
    Element::mount(parent);
    rebuild();
}

// Turns an exception from build into an error box in the widget's place and reports it, so one
// failing widget does not stop the rest of the tree. Only build itself is covered; child
// components are made later and guard their own builds.
WidgetPtr ComponentElement::guardedBuild() {
    inBuild_ = true;
    rebuildAfterBuild_ = false;
    WidgetPtr built;
    std::optional<QString> failure;
    try {
        built = build();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown exception");
    }
    inBuild_ = false;
    if (failure) {
        built = ErrorBox(widget().typeName(), *failure);
        binding().reportBuildError({widget().typeName(), *failure});
    }
    return built;
}

void ComponentElement::performRebuild() {
    WidgetPtr built = guardedBuild();
    Element::performRebuild();
    owner().countRebuild();
    // The build marked its own element, which markNeedsBuild only noted. During a build pass the
    // element is deferred to the next frame instead of being built again in this pass; outside
    // one, as when setRoot builds the tree, it is queued right away.
    if (rebuildAfterBuild_) {
        rebuildAfterBuild_ = false;
        if (owner().building()) {
            owner().scheduleAfterBuild(this);
        } else {
            markNeedsBuild();
        }
    }
    child_ = updateChild(std::move(child_), built);
}

void ComponentElement::childrenChanged() {
    // A component has no view of its own: its parent primitive must re-collect.
    markNeedsRenderSync();
}

void StatelessElement::update(const WidgetPtr& newWidget) {
    Element::update(newWidget);
    forceRebuild();
}

WidgetPtr StatelessElement::build() {
    return static_cast<const StatelessWidget&>(widget()).build(*this);
}

StatefulElement::StatefulElement(WidgetPtr widget, std::unique_ptr<StateBase> state)
    : ComponentElement(std::move(widget)), state_(std::move(state)) {
    // Set before mount, so that context() and widget() already work in initState.
    state_->element_ = this;
    state_->widget_ = widgetPtr();
}

StatefulElement::~StatefulElement() = default;

void StatefulElement::bindKey(bool bind) {
    auto slot = std::static_pointer_cast<StateKeyBase::Slot>(widget().key().stateSlot());
    if (!slot) return;
    if (bind) {
        slot->element = this;
    } else if (slot->element == this) {
        // Cleared only if the slot still points here. A replacement with the same key can mount
        // while this element waits for finalizeTree, and its binding must stay.
        slot->element = nullptr;
    }
}

void StatefulElement::mount(Element* parent) {
    Element::mount(parent);
    bindKey(true);
    try {
        state_->initState();
        state_->didChangeDependencies();
    } catch (...) {
        // Kept and thrown again by build, so that guardedBuild shows a failed initState as an
        // error box. Without the catch the exception would leave the mount of the tree around it.
        initError_ = std::current_exception();
    }
    rebuild();
}

void StatefulElement::update(const WidgetPtr& newWidget) {
    // Holds the old widget alive, since the next line drops this element's reference and
    // didUpdateWidgetBase still compares with it. The state's widget_ is switched before that
    // call, so widget() is already the new one there.
    WidgetPtr old = widgetPtr();
    Element::update(newWidget);
    state_->widget_ = newWidget;
    state_->didUpdateWidgetBase(*old);
    forceRebuild();
}

// Only notes the change. The state's hook runs at the start of the next rebuild, so several scopes
// changing before it cause one call.
void StatefulElement::didChangeDependencies() {
    depsChanged_ = true;
    markNeedsBuild();
}

void StatefulElement::performRebuild() {
    if (depsChanged_) {
        depsChanged_ = false;
        try {
            state_->didChangeDependencies();
        } catch (...) {
            initError_ = std::current_exception();
        }
    }
    ComponentElement::performRebuild();
}

WidgetPtr StatefulElement::build() {
    if (initError_) std::rethrow_exception(initError_);
    return state_->build(*this);
}

// The order matters: dispose runs while element_ is still set, so context() works in it. After
// element_ is cleared, setState and addPostFrameCallback do nothing. The key is released first, so
// it no longer gives out a state that is being disposed.
void StatefulElement::unmount() {
    bindKey(false);
    state_->dispose();
    state_->endLife();
    state_->element_ = nullptr;
    Element::unmount();
}

void ProxyElement::update(const WidgetPtr& newWidget) {
    WidgetPtr old = widgetPtr();
    Element::update(newWidget);
    // Dependents are told before the subtree is rebuilt, so that updateChild finds them dirty on
    // the way down and rebuilds them even where their widget is the same object.
    updated(static_cast<const ProxyWidget&>(*old));
    forceRebuild();
}

void InheritedElement::mount(Element* parent) {
    enterScope(parent);
    rebuild();
}

void InheritedElement::enterScope(Element* parent) {
    Element::mount(parent);
    // A copy, so that only elements below this one see the scope; the parent and its other
    // children keep their map.
    auto m = inherited_ ? std::make_shared<InheritedMap>(*inherited_) : std::make_shared<InheritedMap>();
    const Widget& w = widget();
    // The widget's dynamic type is the key, so a scope is found by its exact class and not by a
    // base class.
    const std::type_index type(typeid(w));
    // Replaces an outer scope of the same type: elements below find the nearest one.
    m->byType[type] = this;
    if (static_cast<const InheritedWidget&>(w).affectsRendering()) {
        auto& r = m->forRender;
        // One entry for each type here too, so that a primitive does not depend on an outer scope
        // that this one hides.
        r.erase(std::remove_if(r.begin(), r.end(),
                               [&](InheritedElement* x) {
                                   const Widget& xw = x->widget();
                                   return std::type_index(typeid(xw)) == type;
                               }),
                r.end());
        r.push_back(this);
    }
    inherited_ = std::move(m);
}

void InheritedElement::deactivate() {
    dependents_.clear();
    ProxyElement::deactivate();
}

void InheritedElement::updated(const ProxyWidget& oldWidget) {
    if (static_cast<const InheritedWidget&>(widget()).updateShouldNotify(static_cast<const InheritedWidget&>(oldWidget)))
        notifyDependents();
}

void InheritedElement::notifyDependents() {
    // Copy: a dependent may drop its dependencies while being told.
    std::vector<Element*> ds(dependents_.begin(), dependents_.end());
    // The mark is asked for at each turn, since a dependent told earlier may have caused this one
    // to leave the tree.
    for (Element* d : ds)
        if (d->mounted()) d->didChangeDependencies();
}

// Listening starts before the child is built: a child that changes the
// notifier while it is made (a load whose answer is ready) is heard.
void InheritedNotifierElement::mount(Element* parent) {
    enterScope(parent);
    listen();
    rebuild();
}

void InheritedNotifierElement::updated(const ProxyWidget& oldWidget) {
    auto* l = static_cast<const InheritedNotifierBase&>(widget()).listenable();
    // Listens again only for another object; a new widget around the same notifier keeps the
    // existing subscription.
    if (l != slot_.target()) listen();
    InheritedElement::updated(oldWidget);
}

void InheritedNotifierElement::listen() {
    std::shared_ptr<Listenable> next = static_cast<const InheritedNotifierBase&>(widget()).sharedListenable();
    // The slot moves to the new notifier before held_ lets go of the old one, so the old one still
    // exists while the slot leaves it.
    slot_.listen(next.get(), [this] { notifyDependents(); });
    held_ = std::move(next);
}

void InheritedNotifierElement::deactivate() {
    // Stops at deactivation and not only at unmount, so a notifier that fires in between does not
    // reach an element outside the tree.
    slot_.cancel();
    InheritedElement::deactivate();
}

void InheritedNotifierElement::unmount() {
    slot_.cancel();
    held_.reset();
    InheritedElement::unmount();
}

// ------------------------------------------------------------- primitives

void RenderElement::addRenderDependencies() {
    // Scopes that affect rendering are depended on without the widget asking, so a change in one
    // of them redraws every primitive below it.
    if (inherited_)
        for (InheritedElement* e : inherited_->forRender) addDependency(e);
    static_cast<const RenderWidget&>(widget()).addDependencies(*this);
}

void RenderElement::mount(Element* parent) {
    Element::mount(parent);
    addRenderDependencies();
    children_ = updateChildren({}, static_cast<const RenderWidget&>(widget()).children());
    Element::performRebuild();
    markNeedsRenderSync();
}

void RenderElement::update(const WidgetPtr& newWidget) {
    WidgetPtr old = widgetPtr();
    Element::update(newWidget);
    const auto& w = static_cast<const RenderWidget&>(widget());
    w.addDependencies(*this);
    // A new widget that draws the same needs no sync of its own. The children are updated in
    // either case, and updateChildren marks this element if their list changes.
    if (!w.sameRender(static_cast<const RenderWidget&>(*old))) markNeedsRenderSync();
    children_ = updateChildren(std::move(children_), w.children());
}

// Leaves children_ alone: a changed scope redraws this primitive, and children that depend on the
// scope are told separately.
void RenderElement::performRebuild() {
    // A scope it depends on changed: look them up again and redraw.
    addRenderDependencies();
    Element::performRebuild();
    markNeedsRenderSync();
}

// ------------------------------------------------------------ build owner

void BuildOwner::scheduleBuildFor(Element* e) {
    // An element is listed at most once. The flag stays set until the pass ends, also after the
    // element has had its turn.
    if (e->inDirtyList_) return;
    e->inDirtyList_ = true;
    dirty_.push_back(e);
    if (building_) {
        resort_ = true;
    } else {
        binding_.scheduleFrame();
    }
}

// Works from the top down, so a child already rebuilt through its parent is clean at its turn and
// is skipped. With depths 5, 2, 3 the order becomes 2, 3, 5; if building 2 adds an element of
// depth 4, the rest is sorted again to 3, 4, 5. The loop goes by index because the list can grow
// and move in memory meanwhile.
void BuildOwner::buildScope() {
    if (dirty_.empty()) return;
    building_ = true;
    // Whatever happens below, the owner is left ready for the next frame.
    struct Reset {
        BuildOwner& o;
        ~Reset() {
            auto later = std::move(o.deferred_);
            o.deferred_.clear();
            for (Element* e : o.dirty_) {
                e->inDirtyList_ = false;
                // Marked again after its turn (a child it built told a scope it
                // depends on): it could not be listed twice, so it is built in
                // the next frame rather than left dirty and never scheduled.
                if (e->dirty_ && e->lifecycle() == Element::Lifecycle::active) {
                    e->dirty_ = false;
                    later.push_back(e);
                }
            }
            o.dirty_.clear();
            // Must be false before the loop below, so that scheduleBuildFor asks for a frame
            // instead of only requesting a new sort.
            o.building_ = false;
            o.resort_ = false;
            for (Element* e : later) {
                // A deferred element may have been dropped later in the same pass.
                if (e->lifecycle() != Element::Lifecycle::active) continue;
                e->dirty_ = true;
                o.scheduleBuildFor(e);
            }
        }
    } reset{*this};
    auto byDepth = [](Element* a, Element* b) { return a->depth() < b->depth(); };
    std::stable_sort(dirty_.begin(), dirty_.end(), byDepth);
    resort_ = false;
    for (std::size_t i = 0; i < dirty_.size(); ++i) {
        if (resort_) {
            resort_ = false;
            std::stable_sort(dirty_.begin() + i, dirty_.end(), byDepth);
        }
        Element* e = dirty_[i];
        if (e->lifecycle() == Element::Lifecycle::active && e->dirty()) e->rebuild();
    }
}

void BuildOwner::finalizeTree() {
    // Runs until nothing is left, since a dispose may drop further elements. A batch is unmounted
    // completely before it is destroyed, so its elements still exist while the others are
    // disposed.
    while (!inactive_.empty()) {
        auto list = std::move(inactive_);
        inactive_.clear();
        for (auto& e : list) e->unmountRecursively();
    }
}

// ---------------------------------------------------------------- binding

namespace framework_impl {
// The element at the top of the tree: holds the app's root widget.
class RootWidget : public Widget {
public:
    explicit RootWidget(WidgetPtr child) : child_(std::move(child)) {}
    std::unique_ptr<Element> createElement(const WidgetPtr& self) const override;
    WidgetPtr child_;
};

class RootElement : public Element {
public:
    using Element::Element;
    void attach(BuildOwner* owner);
    void visitChildren(const std::function<void(Element*)>& fn) const override {
        if (child_) fn(child_.get());
    }
    // Serves the first root and later ones alike: updateChild inflates when there is no child yet
    // and otherwise compares with the present one.
    void setChild(const WidgetPtr& w) {
        child_ = updateChild(std::move(child_), w);
    }
    void mount(Element* parent) override { Element::mount(parent); }

protected:
    void childrenChanged() override { markNeedsRenderSync(); }

private:
    std::unique_ptr<Element> child_;
};

std::unique_ptr<Element> RootWidget::createElement(const WidgetPtr& self) const {
    return std::make_unique<RootElement>(self);
}
}  // namespace framework_impl

Binding::Binding(rt::Clock& clock)
    : clock_(clock), focus_(std::make_unique<FocusManager>(*this)), owner_(*this) {}

void Binding::reportBuildError(const BuildError& e) {
    if (onBuildError) {
        onBuildError(e);
    } else {
        std::fprintf(stderr, "%s failed to build: %s\n", qPrintable(e.widget), qPrintable(e.message));
    }
}

Binding::~Binding() { teardown(); }

void Binding::teardown() {
    if (!root_) return;
    // Moved out first, so a second call, such as the destructor's after an explicit teardown,
    // finds no root and returns. The tree then goes the same way as any dropped child.
    auto root = std::move(root_);
    root->deactivateRecursively();
    owner_.addInactive(std::move(root));
    owner_.finalizeTree();
}

void Binding::setRoot(WidgetPtr root) {
    WidgetPtr holder = framework_impl::RootWidget(std::move(root));
    if (!root_) {
        root_ = holder->createElement(holder);
        // There is no parent to take the owner from, so it is set by hand before mount.
        root_->owner_ = &owner_;
        root_->mount(nullptr);
    } else {
        root_->update(holder);
    }
    // Builds the app right here, not in the next frame. On a later call, elements that fit the new
    // widgets keep their state.
    static_cast<framework_impl::RootElement*>(root_.get())
        ->setChild(static_cast<const framework_impl::RootWidget&>(*holder).child_);
    scheduleFrame();
}

// Null before setRoot, after teardown, or when the root widget was null.
Element* Binding::rootElement() const {
    if (!root_) return nullptr;
    Element* child = nullptr;
    root_->visitChildren([&](Element* c) { child = c; });
    return child;
}

// Requests made before the frame is drawn are merged into one. During a frame only the flag is
// set, and the end of drawFrame passes the request on; while hidden, the flag waits for
// setVisible.
void Binding::scheduleFrame() {
    if (frameScheduled_ || inFrame_) {
        frameScheduled_ = true;
        return;
    }
    frameScheduled_ = true;
    if (!visible_.value()) return;  // asked for when shown again
    if (onFrameRequested) onFrameRequested();
}

void Binding::setVisible(bool visible) {
    if (visible == visible_.value()) return;
    // A frame asked for while hidden is asked of the host now.
    const bool pending = visible && frameScheduled_ && !inFrame_;
    // Cleared because scheduleFrame would take a set flag for a request already made and not ask
    // the host. If a listener of visible_ asks for a frame itself, the flag is set again and the
    // last line does not ask twice.
    if (pending) frameScheduled_ = false;
    visible_.setValue(visible);  // tickers pause or go on
    if (pending && !frameScheduled_) scheduleFrame();
}

// The steps are ordered: build, unmount what was dropped, tell the frame listeners, then run the
// post-frame callbacks, which therefore see the finished tree.
void Binding::drawFrame() {
    inFrame_ = true;
    frameScheduled_ = false;
    // Reset on every way out, an exception included, so the next frame runs.
    struct Finish {
        Binding& b;
        ~Finish() {
            b.inFrame_ = false;
            // Work queued during the frame (post-frame setState) asks for the next one.
            if (b.frameScheduled_ || b.owner_.hasDirty()) {
                // The flag must be down for scheduleFrame to reach the host; inFrame_ was cleared
                // above for the same reason.
                b.frameScheduled_ = false;
                b.scheduleFrame();
            }
        }
    } finish{*this};
    owner_.buildScope();
    owner_.finalizeTree();
    ++frames_;
    // A copy, so listeners can be added or removed while it runs; such a change takes effect in
    // the next frame.
    auto listeners = frameListeners_;
    for (auto& [id, fn] : listeners) fn();
    // The list is emptied before the calls, so a callback that adds another one gets it in the
    // next frame, not in this loop.
    auto callbacks = std::move(postFrame_);
    postFrame_.clear();
    for (auto& fn : callbacks) fn();
}

void Binding::addPostFrameCallback(std::function<void()> fn) {
    postFrame_.push_back(std::move(fn));
    scheduleFrame();
}

ListenerId Binding::addFrameListener(std::function<void()> fn) {
    // Frame and pointer listeners share one counter, so an id belongs to one list only.
    const ListenerId id = nextListener_++;
    frameListeners_.emplace_back(id, std::move(fn));
    return id;
}

void Binding::removeFrameListener(ListenerId id) {
    frameListeners_.erase(std::remove_if(frameListeners_.begin(), frameListeners_.end(),
                                         [id](const auto& p) { return p.first == id; }),
                          frameListeners_.end());
}

ListenerId Binding::addPointerListener(std::function<void(const PointerEvent&)> fn) {
    const ListenerId id = nextListener_++;
    pointerListeners_.emplace_back(id, std::move(fn));
    return id;
}

void Binding::removePointerListener(ListenerId id) {
    pointerListeners_.erase(std::remove_if(pointerListeners_.begin(), pointerListeners_.end(),
                                           [id](const auto& p) { return p.first == id; }),
                            pointerListeners_.end());
}

void Binding::dispatchPointer(const PointerEvent& event) {
    // A listener may remove itself (or another) while told.
    const auto listeners = pointerListeners_;
    for (const auto& [id, fn] : listeners) {
        // Looks the id up in the live list, so a listener removed by an earlier one is not called.
        // One added meanwhile is not in the copy and hears from the next event on.
        const bool still = std::any_of(pointerListeners_.begin(), pointerListeners_.end(),
                                       [id = id](const auto& p) { return p.first == id; });
        if (still) fn(event);
    }
}

// ---------------------------------------------------------------- helpers

namespace framework_impl {
// Rebuilds each time the listenable notifies. The child from the args is handed to the builder as
// it is, so updateChild can leave it alone when the builder places that same object.
class ListenableBuilderState : public State<ListenableBuilder> {
public:
    void initState() override { listen(); }
    void didUpdateWidget(const ListenableBuilder& old) override {
        if (old.args.listenable != widget().args.listenable) listen();
    }
    // The callback holds this state's pointer, so it must be gone before the state is.
    void dispose() override { slot_.cancel(); }
    WidgetPtr build(BuildContext& ctx) override { return widget().args.builder(ctx, widget().args.child); }

private:
    void listen() {
        slot_.listen(widget().args.listenable.get(), [this] { setState(); });
    }
    ListenerSlot slot_;
};
}  // namespace framework_impl

std::unique_ptr<StateBase> ListenableBuilder::createState() const {
    return std::make_unique<framework_impl::ListenableBuilderState>();
}

}  // namespace tk
