#pragma once
// Keyboard shortcuts of a screen: while the screen's route is on top, a key
// combination runs its callback (the workshop desk is run from the keyboard).
//
//   tk::Shortcuts({.bindings = {{QKeyCombination(Qt::CTRL, Qt::Key_S), [this] { save(); }},
//                               {QKeyCombination(Qt::Key_F5), [this] { reload(); }}},
//                  .child = ...});
#include "toolkit/focus.h"

namespace tk {

struct ShortcutBinding {
    QKeyCombination key;
    VoidCallback onActivate;
};

struct ShortcutsArgs {
    std::vector<ShortcutBinding> bindings;
    WidgetPtr child;
    Key key;
};

class Shortcuts : public StatefulWidget {
public:
    explicit Shortcuts(ShortcutsArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    ShortcutsArgs args;
};

}  // namespace tk
