/*
 * Keeps track of which node has the keyboard focus and moves it on keys, on requests and when
 * routes change. Nodes and manager point at each other, and whichever is destroyed first clears
 * the other's pointer. The order of traversal is not stored: each move walks the element tree
 * afresh, skipping covered routes and hidden parts. Nodes that lose the focus to a new route wait
 * in a list until their route is on top again.
 */
#include "toolkit/focus.h"

#include "toolkit/navigator.h"
#include "toolkit/text_field.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace tk {

FocusNode::~FocusNode() {
    if (manager_) manager_->detach(this);
}

bool FocusNode::hasFocus() const { return manager_ && manager_->primary() == this; }

void FocusNode::requestFocus() {
    if (manager_) {
        manager_->requestFocus(this);
    } else {
        // Not in a tree yet: the wish is remembered, and attach() fulfils it.
        wantsFocus_ = true;
    }
}

void FocusNode::unfocus() {
    // Also drops a wish still waiting, so a later attach() does not take the focus.
    wantsFocus_ = false;
    if (manager_) manager_->unfocus(this);
}

FocusManager::FocusManager(Binding& binding) : binding_(binding) {}

FocusManager::~FocusManager() {
    // Nodes can outlive the manager; without this their destructors would call detach() on a dead
    // object.
    for (FocusNode* n : attached_) n->manager_ = nullptr;
}

void FocusManager::attach(FocusNode* node) {
    if (!node || node->manager_ == this) return;
    // A node belongs to one manager at a time, so it leaves the old one before joining this one.
    if (node->manager_) node->manager_->detach(node);
    node->manager_ = this;
    attached_.push_back(node);
    if (node->wantsFocus_) {
        node->wantsFocus_ = false;
        requestFocus(node);
    }
}

// Removes every pointer the manager holds to the node, as the node may be in its destructor. For
// that reason no listeners are notified, even if it had the focus.
void FocusManager::detach(FocusNode* node) {
    if (!node || node->manager_ != this) return;
    attached_.erase(std::remove(attached_.begin(), attached_.end(), node), attached_.end());
    std::erase(keptAside_, node);
    if (previous_ == node) previous_ = nullptr;
    node->manager_ = nullptr;
    if (primary_ == node) primary_ = nullptr;
}

void FocusManager::requestFocus(FocusNode* node) {
    if (!node || primary_ == node) return;
    if (node->manager_ != this) attach(node);
    FocusNode* old = primary_;
    // Remembered for keepInTopRoute(), which may run only after a field of the new page has taken
    // the focus.
    if (old) previous_ = old;
    // Changed before either node notifies, so listeners of both already see the new answer from
    // hasFocus().
    primary_ = node;
    if (old) old->notifyListeners();
    node->notifyListeners();
}

void FocusManager::unfocus(FocusNode* node) {
    if (!node || primary_ != node) return;
    primary_ = nullptr;
    node->notifyListeners();
}

namespace focus_impl {

bool hidesChildren(const Element& e) {
    if (const auto* o = dynamic_cast<const Offstage*>(&e.widget())) return o->offstage;
    return false;
}

// Focusable widgets in tree order; parts under a route that is not on top,
// and offstage parts, are skipped.
void collect(Element* e, const Route* route, const std::function<void(Element*)>& fn) {
    if (!e || hidesChildren(*e)) return;
    const Route* r = ModalRoute::read(*e);
    if (r != route) {
        // The route differs from the parent's, so a route begins here; if it is covered, its whole
        // subtree is left out.
        if (r && !r->isCurrent()) return;
        route = r;
    }
    fn(e);
    // Of an indexed stack only the child shown takes part.
    const auto* stack = dynamic_cast<const IndexedStack*>(&e->widget());
    int i = 0;
    e->visitChildren([&](Element* c) {
        // The counter advances only under an indexed stack. With index 1 and three children, only
        // the second is walked.
        if (!stack || i++ == stack->args.index) collect(c, route, fn);
    });
}

}  // namespace focus_impl

void FocusManager::visitTopRoute(const std::function<void(Element*)>& fn) const {
    focus_impl::collect(binding_.rootElement(), nullptr, fn);
}

std::vector<FocusNode*> FocusManager::traversalOrder() const {
    std::vector<FocusNode*> out;
    focus_impl::collect(binding_.rootElement(), nullptr, [&](Element* e) {
        if (!e->isRenderElement()) return;
        // A node shown by two elements counts once, at its first place; a repeat would make
        // nextFocus() find the first entry again and circle.
        if (const auto* rw = dynamic_cast<const RenderWidget*>(&e->widget()))
            if (FocusNode* n = rw->focusNode(); n && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    });
    return out;
}

Element* FocusManager::focusedElement() const {
    if (!primary_) return nullptr;
    Element* found = nullptr;
    focus_impl::collect(binding_.rootElement(), nullptr, [&](Element* e) {
        // The walk cannot be stopped early, so the first match is kept and the rest is ignored.
        if (found || !e->isRenderElement()) return;
        if (const auto* rw = dynamic_cast<const RenderWidget*>(&e->widget()))
            if (rw->focusNode() == primary_) found = e;
    });
    return found;
}

Element* FocusManager::elementShowing(const FocusNode* node) const {
    Element* found = nullptr;
    std::function<void(Element*)> walk = [&](Element* e) {
        if (found || !e) return;
        if (e->isRenderElement())
            if (const auto* rw = dynamic_cast<const RenderWidget*>(&e->widget()); rw && rw->focusNode() == node) {
                found = e;
                return;
            }
        e->visitChildren(walk);
    };
    walk(binding_.rootElement());
    return found;
}

// Example: field A of a form has the focus and a dialog opens, so A is kept aside. Field B of the
// dialog takes the focus. When the dialog closes, B is shown nowhere and loses it, and A, on top
// again, gets it back.
void FocusManager::keepInTopRoute() {
    const auto onTop = [this](const FocusNode* n) {
        const Element* e = elementShowing(n);
        return e && ModalRoute::isOnTop(*e);
    };
    // A field of the page below that gave the focus to one of the new page.
    if (FocusNode* before = std::exchange(previous_, nullptr); before && before != primary_ && !onTop(before)) {
        // Erased before it is added, so a node is listed once, at its newest place.
        std::erase(keptAside_, before);
        keptAside_.push_back(before);
    }
    if (primary_) {
        const Element* shown = elementShowing(primary_);
        if (shown && ModalRoute::isOnTop(*shown)) {
            // Focus taken in the page on top: what was kept aside for it is
            // not given back over it.
            std::erase_if(keptAside_, [&](FocusNode* n) { return n == primary_ || onTop(n); });
            return;
        }
        // Covered, it is kept aside; shown nowhere any more (its dialog
        // closed), it only loses the focus.
        FocusNode* lost = primary_;
        primary_ = nullptr;
        std::erase(keptAside_, lost);
        if (shown) keptAside_.push_back(lost);
        lost->notifyListeners();
        if (shown) return;
    }
    // Newest first, so with several routes stacked the field left last is tried first.
    for (auto it = keptAside_.rbegin(); it != keptAside_.rend(); ++it) {
        if (!onTop(*it)) continue;
        FocusNode* back = *it;
        // Turns the reverse iterator into the forward one for the same element. The erase
        // invalidates it, so the node is copied out before and the loop is left after.
        keptAside_.erase(std::next(it).base());
        requestFocus(back);
        return;
    }
}

bool FocusManager::nextFocus() {
    const auto order = traversalOrder();
    if (order.empty()) return false;
    auto it = std::find(order.begin(), order.end(), primary_);
    // With A, B, C the step from C wraps to A; a focus that is absent or outside the order also
    // starts at A.
    FocusNode* n = (it == order.end() || std::next(it) == order.end()) ? order.front() : *std::next(it);
    requestFocus(n);
    return true;
}

bool FocusManager::previousFocus() {
    const auto order = traversalOrder();
    if (order.empty()) return false;
    auto it = std::find(order.begin(), order.end(), primary_);
    FocusNode* n = (it == order.end() || it == order.begin()) ? order.back() : *std::prev(it);
    requestFocus(n);
    return true;
}

ListenerId FocusManager::addKeyHandler(KeyHandler handler) {
    const ListenerId id = nextHandler_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

void FocusManager::removeKeyHandler(ListenerId id) {
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [id](const auto& p) { return p.first == id; }),
                    handlers_.end());
}

bool FocusManager::handleKey(QKeyCombination key) {
    // Latest first; a handler may remove handlers (a route that closes).
    std::vector<ListenerId> ids;
    // Ids are copied because a handler may add or remove handlers while it runs. Each is looked up
    // again before its call, and one that has gone is skipped.
    ids.reserve(handlers_.size());
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) ids.push_back(it->first);
    for (ListenerId id : ids) {
        auto it = std::find_if(handlers_.begin(), handlers_.end(), [id](const auto& p) { return p.first == id; });
        if (it == handlers_.end()) continue;
        // A copy, so the function stays alive even if it unregisters itself during the call.
        KeyHandler h = it->second;
        if (h(key)) return true;
    }
    // Enter on the number pad carries the keypad modifier, which would otherwise fail the test for
    // no modifiers.
    const Qt::KeyboardModifiers mods = key.keyboardModifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Tab:
        if (mods == Qt::NoModifier) return traverse ? traverse(true) : nextFocus();
        if (mods == Qt::ShiftModifier) return traverse ? traverse(false) : previousFocus();
        return false;
    case Qt::Key_Backtab:
        // Qt reports Shift+Tab as Backtab, usually with Shift still set, so modifiers are not
        // tested.
        return traverse ? traverse(false) : previousFocus();
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (mods != Qt::NoModifier) return false;
        Element* e = focusedElement();
        const auto* field = e ? dynamic_cast<const EditableText*>(&e->widget()) : nullptr;
        if (!field || field->args.maxLines != 1 || !field->args.enabled) return false;
        // Read before submitted(), whose callback may rebuild the tree and replace this widget.
        const bool next = field->args.textInputAction == TextInputAction::next;
        field->submitted();
        if (next) nextFocus();
        return true;
    }
    default:
        return false;
    }
}

}  // namespace tk
