#pragma once
// Keyboard focus: focus nodes, and the focus manager that each binding owns.
// The manager moves focus with Tab and Shift+Tab through the focusable
// widgets of the top route in tree order, submits the focused field on Enter,
// and gives every key first to the handlers registered with it (a screen's
// Shortcuts, the navigator's Escape-as-back).
#include "toolkit/framework.h"

#include <QKeyCombination>

namespace tk {

// A place that can hold the keyboard focus (a text field). One node of a
// tree has the focus at a time; it notifies when it gains or loses it.
class FocusNode : public ChangeNotifier {
public:
    FocusNode() = default;
    ~FocusNode() override;
    FocusNode(const FocusNode&) = delete;
    FocusNode& operator=(const FocusNode&) = delete;
    bool hasFocus() const;
    // Takes the focus now when the node is in a tree, else as soon as it is.
    void requestFocus();
    void unfocus();
    FocusManager* manager() const { return manager_; }

private:
    friend class FocusManager;
    FocusManager* manager_ = nullptr;
    bool wantsFocus_ = false;
};

class FocusManager {
public:
    explicit FocusManager(Binding& binding);
    ~FocusManager();
    FocusManager(const FocusManager&) = delete;
    FocusManager& operator=(const FocusManager&) = delete;

    FocusNode* primary() const { return primary_; }
    // Ties a node to this tree (done by the widget that shows it).
    void attach(FocusNode* node);
    void detach(FocusNode* node);
    void requestFocus(FocusNode* node);
    void unfocus(FocusNode* node);

    // The focusable nodes of the top route, in tree order.
    std::vector<FocusNode*> traversalOrder() const;
    // Every element of the top route in tree order (offstage parts left out):
    // the reading order, in either direction.
    void visitTopRoute(const std::function<void(Element*)>& fn) const;
    // A host that shows the tree moves the focus through all its controls
    // (buttons, tiles, boxes and fields) itself: Tab and Shift+Tab go here
    // when set, else through the fields' nodes.
    std::function<bool(bool forward)> traverse;
    // Moves the focus to the next (previous) node, wrapping; false when there is none.
    bool nextFocus();
    bool previousFocus();
    // Keeps the focus in the top route (the navigator asks after its stack
    // changed): a node of a route now covered gives the focus up and is kept
    // aside; when nothing has the focus, the last node kept aside whose route
    // is on top again takes it back (a dialog closed over a form).
    void keepInTopRoute();

    // A key handler answers true when it used the key. Handlers registered
    // later are asked first.
    using KeyHandler = std::function<bool(QKeyCombination)>;
    ListenerId addKeyHandler(KeyHandler handler);
    void removeKeyHandler(ListenerId id);
    // A key press from the host (or the tester): handlers, then Tab and
    // Shift+Tab, then Enter on the focused field. True when used.
    bool handleKey(QKeyCombination key);

private:
    Element* focusedElement() const;
    // The element that shows `node`, anywhere in the tree (covered and
    // offstage parts too); null when none does.
    Element* elementShowing(const FocusNode* node) const;
    Binding& binding_;
    FocusNode* primary_ = nullptr;
    std::vector<FocusNode*> attached_;
    std::vector<FocusNode*> keptAside_;  // oldest first
    FocusNode* previous_ = nullptr;  // the one that had the focus before the primary
    std::vector<std::pair<ListenerId, KeyHandler>> handlers_;
    ListenerId nextHandler_ = 1;
};

// Keeps a key handler registered with the binding's focus manager while it lives.
class KeyHandlerRegistration {
public:
    KeyHandlerRegistration() = default;
    ~KeyHandlerRegistration() { cancel(); }
    KeyHandlerRegistration(const KeyHandlerRegistration&) = delete;
    KeyHandlerRegistration& operator=(const KeyHandlerRegistration&) = delete;
    void set(FocusManager& m, FocusManager::KeyHandler h) {
        cancel();
        manager_ = &m;
        id_ = m.addKeyHandler(std::move(h));
    }
    void cancel() {
        if (manager_) manager_->removeKeyHandler(id_);
        manager_ = nullptr;
    }

private:
    FocusManager* manager_ = nullptr;
    ListenerId id_ = 0;
};

}  // namespace tk
