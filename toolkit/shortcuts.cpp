/*
 * Keeps one key handler registered with the focus manager from initState to dispose and runs the
 * first binding that matches. Bindings are read from the current widget at each key, so a rebuild
 * needs no new registration.
 */
#include "toolkit/shortcuts.h"

#include "toolkit/navigator.h"

namespace tk {

namespace shortcuts_impl {

class ShortcutsState : public State<Shortcuts> {
public:
    void initState() override {
        registration_.set(detail::elementOf(context()).binding().focusManager(),
                          [this](QKeyCombination k) { return handle(k); });
    }
    void dispose() override { registration_.cancel(); }
    WidgetPtr build(BuildContext&) override { return widget().args.child; }

private:
    bool handle(QKeyCombination k) {
        if (!mounted() || !ModalRoute::isOnTop(context())) return false;
        // The keypad flag is dropped on both sides: Ctrl with keypad 5 matches a binding for
        // Ctrl+5.
        const Qt::KeyboardModifiers mods = k.keyboardModifiers() & ~Qt::KeypadModifier;
        for (const auto& b : widget().args.bindings) {
            if (b.key.key() != k.key() || (b.key.keyboardModifiers() & ~Qt::KeypadModifier) != mods) continue;
            // A match without a callback ends the search, so a later binding of the same key is
            // not tried.
            if (!b.onActivate) return false;
            auto fn = b.onActivate;  // the callback may rebuild this widget
            fn();
            return true;
        }
        return false;
    }
    KeyHandlerRegistration registration_;
};

}  // namespace shortcuts_impl

std::unique_ptr<StateBase> Shortcuts::createState() const { return std::make_unique<shortcuts_impl::ShortcutsState>(); }

}  // namespace tk
