#pragma once
// Tab-based screens on a desktop window: the frame that shows a side menu
// beside the content on a wide window and the floating bottom bar on a
// narrow one, and binds the find shortcut; its side menu; and the page that
// says a feature needs the phone's location.
#include "lib/ui/shell/nav_bar.h"
#include "toolkit/tk.h"

#include <functional>
#include <vector>

namespace mer {

struct DeskFrameArgs {
    tk::WidgetPtr appBar;
    tk::WidgetPtr body;
    int index = 0;
    std::function<void(int)> onTap;
    std::vector<MerNavItem> items;
    tk::VoidCallback search;  // none: no find shortcut
    tk::Key key;
};

// Keeps no state: the caller owns the index and changes it in onTap.
class DeskFrame : public tk::StatelessWidget {
public:
    static constexpr double kSideMenuFrom = 840;  // narrower windows get the bottom bar
    static constexpr double kWideMenuFrom = 1180;
    static constexpr double kBodyMaxWidth = 1100;

    explicit DeskFrame(DeskFrameArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    DeskFrameArgs args;
};

struct DeskSideMenuArgs {
    int index = 0;
    std::function<void(int)> onTap;
    std::vector<MerNavItem> items;
    bool wide = false;
    tk::Key key = "desk-side-menu";
};

class DeskSideMenu : public tk::StatelessWidget {
public:
    static constexpr double kWideWidth = 232;
    static constexpr double kNarrowWidth = 96;

    explicit DeskSideMenu(DeskSideMenuArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    DeskSideMenuArgs args;
};

struct PhoneOnlyPageArgs {
    QString title;
    tk::Key key;
};

class PhoneOnlyPage : public tk::StatelessWidget {
public:
    explicit PhoneOnlyPage(PhoneOnlyPageArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    PhoneOnlyPageArgs args;
};

}  // namespace mer
