#pragma once
// Tabs with a tab bar, the navigation bar and the navigation rail.
#include "toolkit/animation/controller.h"
#include "toolkit/controls/input.h"
#include "toolkit/themes/component_themes.h"

namespace tk {

// Which tab is shown; listeners hear every change.
class TabController : public ChangeNotifier {
public:
    explicit TabController(int length, int initialIndex = 0) : length_(length), index_(std::clamp(initialIndex, 0, std::max(0, length - 1))) {}
    int length() const { return length_; }
    int index() const { return index_; }
    int previousIndex() const { return previous_; }
    void setIndex(int i) {
        i = std::clamp(i, 0, std::max(0, length_ - 1));
        if (i == index_) return;
        previous_ = index_;
        index_ = i;
        notifyListeners();
    }

private:
    int length_;
    int index_;
    int previous_ = 0;
};

struct TabData {
    QString text;
    WidgetPtr icon;
    Key key;
};

struct TabBarArgs {
    std::shared_ptr<TabController> controller;
    std::vector<TabData> tabs;
    std::function<void(int)> onTap;
    Key key;
};

class TabBar : public StatefulWidget {
public:
    explicit TabBar(TabBarArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    TabBarArgs args;
};

struct TabBarViewArgs {
    std::shared_ptr<TabController> controller;
    std::vector<WidgetPtr> children;
    Key key;
};

// Shows the controller's tab. Every tab stays mounted, so each keeps its
// state; the hidden ones are offstage and their tickers pause.
class TabBarView : public StatefulWidget {
public:
    explicit TabBarView(TabBarViewArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    TabBarViewArgs args;
};

struct NavigationDestination {
    WidgetPtr icon;
    WidgetPtr selectedIcon;  // the icon when none
    QString label;
    std::optional<QString> badge;  // "" gives a dot
    QString tooltip;
    Key key;
};

struct NavigationBarArgs {
    std::vector<NavigationDestination> destinations;
    int selectedIndex = 0;
    std::function<void(int)> onDestinationSelected;
    bool showLabels = true;
    Key key;
};

// The bar of top-level destinations at the bottom of a page.
class NavigationBar : public StatelessWidget {
public:
    explicit NavigationBar(NavigationBarArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    NavigationBarArgs args;
};

// The same destinations in a column at the start edge (wide windows).
class NavigationRail : public StatelessWidget {
public:
    explicit NavigationRail(NavigationBarArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    NavigationBarArgs args;
};

struct BadgeArgs {
    std::optional<QString> label;  // none: a small dot
    bool isLabelVisible = true;
    WidgetPtr child;
    Key key;
};

// A small count or dot at the top-end corner of its child.
class Badge : public StatelessWidget {
public:
    explicit Badge(BadgeArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    void describe(SemanticsData& s) const override {
        if (args.isLabelVisible && args.label) s.value = *args.label;
    }
    BadgeArgs args;
};

}  // namespace tk
