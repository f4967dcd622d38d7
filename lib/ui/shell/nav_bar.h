#pragma once
// The navigation items of a shell and the floating bottom bar that shows
// them: the home shell's bar at every width, and the narrow-window navigation
// of the desktop frame.
#include "toolkit/tk.h"

#include <QString>
#include <functional>
#include <vector>

namespace mer {

struct MerNavItem {
    QString id;
    QString label;
    tk::IconData icon;          // the plain glyph (MerIconsRegular)
    tk::IconData selectedIcon;  // the filled glyph (MerIconsFill)
};

struct MerNavBarArgs {
    int index = 0;
    std::function<void(int)> onTap;
    std::vector<MerNavItem> items;
    tk::Key key;
};

// One equal cell per item, an indicator pill behind the selected glyph that
// slides to a new selection; each cell is keyed "nav-" + the item's id.
class MerNavBar : public tk::StatelessWidget {
public:
    static constexpr double kHeight = 70;
    static constexpr double kPillWidth = 52;
    static constexpr double kPillHeight = 34;

    explicit MerNavBar(MerNavBarArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    MerNavBarArgs args;

    // The indicator's start offset in a bar of `width` with `count` cells.
    static double pillStart(int index, int count, double width);
};

}  // namespace mer
