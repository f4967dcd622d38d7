#pragma once
// The tank log: how far the current tank still goes, a fill-up that seems to
// be missing, fills that look wrong, what a kilometre really costs, which
// station's fuel goes furthest and the consumption of every tank; and the
// home tab's one-line range card.
#include "toolkit/tk.h"

namespace mer {

class TankScreen : public tk::StatelessWidget {
public:
    explicit TankScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

class RangeCard : public tk::StatelessWidget {
public:
    explicit RangeCard(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
