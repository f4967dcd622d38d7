/*
 * Builds the tab strip, the tab pages, the bottom bar, the side rail and the badge. The tab bar
 * and the tab view share one controller from their args: a tap writes the new index to it, and its
 * notification makes the state of each listening widget rebuild and read the index back. The
 * navigation bar and rail hold no state; a tap only reports the destination's index, and the
 * highlight moves once the parent rebuilds them with a new selectedIndex. Each tab or destination
 * is wrapped in the same cell, which handles the tap and fills in the semantics.
 */
#include "toolkit/controls/navigation.h"

#include "toolkit/controls.h"
#include "toolkit/paint/shapes.h"

namespace tk {

namespace {

// A tappable, selectable cell (the tester's tap and selected read it).
class NavCell : public StatelessWidget {
public:
    NavCell(WidgetPtr child, VoidCallback onTap, bool selected, QString label, QString tooltip, Key key)
        : StatelessWidget(std::move(key)), child(std::move(child)), onTap(std::move(onTap)), selected(selected), label(std::move(label)),
          tooltip(std::move(tooltip)) {}
    WidgetPtr build(BuildContext&) const override {
        return GestureDetector({.onTap = onTap, .child = child});
    }
    TapTarget tapTarget() const override { return {true, onTap, {}}; }
    void describe(SemanticsData& s) const override {
        s.label = label;
        s.selected = selected;
        s.button = true;
        // A cell with an empty callback is reported as disabled, so callers must pass an empty one
        // rather than a wrapper around nothing.
        s.enabled = bool(onTap);
        if (!tooltip.isEmpty()) s.tooltip = tooltip;
    }
    WidgetPtr child;
    VoidCallback onTap;
    bool selected;
    QString label, tooltip;
};

class TabBarState : public State<TabBar> {
public:
    void initState() override { listen(); }
    void didUpdateWidget(const TabBar& old) override {
        // Registers again only when the controller object itself differs; an ordinary rebuild with
        // the same controller keeps its registration.
        if (old.args.controller != widget().args.controller) listen();
    }
    // The listener captures this state, so it has to be gone before the state is.
    void dispose() override { slot_.cancel(); }
    WidgetPtr build(BuildContext& ctx) override {
        const auto& a = widget().args;
        const TabBarTheme th = TabBarTheme::of(ctx);
        // Without a controller the first tab is drawn as selected, and taps reach only onTap.
        const int index = a.controller ? a.controller->index() : 0;
        std::vector<WidgetPtr> cells;
        for (int i = 0; i < int(a.tabs.size()); ++i) {
            const auto& t = a.tabs[std::size_t(i)];
            const bool sel = i == index;
            const Color fg = sel ? th.selectedLabel : th.unselectedLabel;
            std::vector<WidgetPtr> col;
            if (t.icon) col.push_back(IconTheme({.data = {.color = fg, .size = 24}, .child = t.icon}));
            if (!t.text.isEmpty())
                col.push_back(Text(t.text, {.style = th.labelStyle.merge({.color = fg}), .textAlign = TextAlign::center, .maxLines = 1,
                                            .overflow = TextOverflow::ellipsis}));
            // The indicator strip is laid out for every tab and is merely transparent when
            // unselected, so changing tabs moves nothing. The content above it takes what is left
            // of the cell's fixed height.
            WidgetPtr body = Column({.crossAxisAlignment = CrossAxisAlignment::stretch, .children = {
                                         Expanded(Padding({.padding = EdgeInsets::symmetric(8, 6),
                                                           .child = Column({.mainAxisAlignment = MainAxisAlignment::center, .children = std::move(col)})})),
                                         SizedBox({.height = th.indicatorWeight,
                                                   .child = ShapedBox({.shape = ShapeBorder::rounded(Radii{th.indicatorWeight, th.indicatorWeight, 0, 0}),
                                                                       .color = sel ? th.indicator : colors::transparent})}),
                                     }});
            // Copies for the tap closure: it then shares ownership of the controller and does not
            // reach into args that a later rebuild may replace.
            auto ctl = a.controller;
            auto onTap = a.onTap;
            // A tab with both icon and text is 72 high, one with only one of them 48. Expanded
            // gives the tabs equal widths.
            cells.push_back(Expanded(NavCell(SizedBox({.height = t.icon && !t.text.isEmpty() ? 72.0 : 48.0, .child = body}),
                                             [ctl, onTap, i] {
                                                 // The controller moves first, so an onTap handler
                                                 // that reads it finds the new index. A tap on the
                                                 // tab already shown still calls onTap, though
                                                 // setIndex then returns early and notifies nobody.
                                                 if (ctl) ctl->setIndex(i);
                                                 if (onTap) onTap(i);
                                             },
                                             sel, t.text, {}, t.key)));
        }
        return Column({.crossAxisAlignment = CrossAxisAlignment::stretch,
                       .mainAxisSize = MainAxisSize::min,
                       .children = {Row({.children = std::move(cells)}), SizedBox({.height = 1, .child = ColoredBox(th.divider)})}});
    }

private:
    void listen() {
        // An empty setState is enough, because build reads the index from the controller. The slot
        // gets a raw pointer; the widget's shared_ptr is what keeps the controller alive.
        if (widget().args.controller) slot_.listen(widget().args.controller.get(), [this] { setState(); });
        else slot_.cancel();
    }
    ListenerSlot slot_;
};

class TabBarViewState : public State<TabBarView> {
public:
    void initState() override { listen(); }
    void didUpdateWidget(const TabBarView& old) override {
        if (old.args.controller != widget().args.controller) listen();
    }
    void dispose() override { slot_.cancel(); }
    WidgetPtr build(BuildContext&) override {
        const auto& a = widget().args;
        // The controller clamps the index to its own length, not to the number of children, so the
        // two must agree. With length 3 and two children, index 2 would match no page.
        const int index = a.controller ? a.controller->index() : 0;
        std::vector<WidgetPtr> pages;
        for (int i = 0; i < int(a.children.size()); ++i)
            pages.push_back(TickerMode(i == index, a.children[std::size_t(i)]));
        return IndexedStack({.index = index, .children = std::move(pages)});
    }

private:
    void listen() {
        if (widget().args.controller) slot_.listen(widget().args.controller.get(), [this] { setState(); });
        else slot_.cancel();
    }
    ListenerSlot slot_;
};

// Shared by the bar and the rail, so that both mark a selected destination alike.
WidgetPtr destinationIcon(const NavigationDestination& d, bool sel, const NavigationBarTheme& th) {
    WidgetPtr icon = IconTheme({.data = {.color = sel ? th.selectedIcon : th.unselectedIcon, .size = 24},
                                .child = sel && d.selectedIcon ? d.selectedIcon : d.icon});
    // No badge value leaves the icon bare, "" becomes a badge without a label and so a dot, and
    // "3" becomes a pill with that text.
    if (d.badge) icon = Badge({.label = d.badge->isEmpty() ? std::nullopt : d.badge, .child = icon});
    // The padding applies whether selected or not; only the fill changes, which keeps the icon in
    // place.
    return ShapedBox({.shape = th.indicatorShape,
                      .color = sel ? th.indicator : colors::transparent,
                      .padding = EdgeInsets::symmetric(20, 4),
                      .child = icon});
}

}  // namespace

std::unique_ptr<StateBase> TabBar::createState() const { return std::make_unique<TabBarState>(); }
std::unique_ptr<StateBase> TabBarView::createState() const { return std::make_unique<TabBarViewState>(); }

WidgetPtr NavigationBar::build(BuildContext& context) const {
    const NavigationBarTheme th = NavigationBarTheme::of(context);
    std::vector<WidgetPtr> cells;
    for (int i = 0; i < int(args.destinations.size()); ++i) {
        const auto& d = args.destinations[std::size_t(i)];
        // A selectedIndex that matches no destination, such as -1, simply highlights none.
        const bool sel = i == args.selectedIndex;
        std::vector<WidgetPtr> col{destinationIcon(d, sel, th)};
        if (args.showLabels) {
            col.push_back(SizedBox({.height = 4}));
            col.push_back(Text(d.label, {.style = th.labelStyle.merge({.fontWeight = sel ? 600 : 500,
                                                                      .color = sel ? th.selectedLabel : th.unselectedLabel}),
                                         .textAlign = TextAlign::center, .maxLines = 1, .overflow = TextOverflow::ellipsis}));
        }
        // An empty callback is passed on as an empty VoidCallback. Wrapping it in the lambda would
        // make the cell look enabled and throw std::bad_function_call on a tap.
        auto cb = args.onDestinationSelected;
        cells.push_back(Expanded(NavCell(Column({.mainAxisAlignment = MainAxisAlignment::center, .children = std::move(col)}),
                                         cb ? VoidCallback([cb, i] { cb(i); }) : VoidCallback(), sel, d.label,
                                         d.tooltip, d.key)));
    }
    return DecoratedBox({.decoration = {.color = th.background},
                         .child = SizedBox({.height = th.height, .child = Row({.children = std::move(cells)})})});
}

WidgetPtr NavigationRail::build(BuildContext& context) const {
    const NavigationBarTheme th = NavigationBarTheme::of(context);
    // Unlike in the bar, the cells are not expanded: each is as high as its content, and they
    // stack from the top after this gap.
    std::vector<WidgetPtr> cells{SizedBox({.height = 8})};
    for (int i = 0; i < int(args.destinations.size()); ++i) {
        const auto& d = args.destinations[std::size_t(i)];
        const bool sel = i == args.selectedIndex;
        std::vector<WidgetPtr> col{destinationIcon(d, sel, th)};
        if (args.showLabels)
            col.push_back(Text(d.label, {.style = th.labelStyle.merge({.color = sel ? th.selectedLabel : th.unselectedLabel}),
                                         .textAlign = TextAlign::center, .maxLines = 1, .overflow = TextOverflow::ellipsis}));
        auto cb = args.onDestinationSelected;
        cells.push_back(NavCell(Padding({.padding = EdgeInsets::symmetric(0, 6), .child = Column({.children = std::move(col)})}),
                                cb ? VoidCallback([cb, i] { cb(i); }) : VoidCallback(), sel, d.label, d.tooltip, d.key));
    }
    return DecoratedBox({.decoration = {.color = th.background},
                         .child = SizedBox({.width = 80, .child = Column({.mainAxisAlignment = MainAxisAlignment::start, .children = std::move(cells)})})});
}

WidgetPtr Badge::build(BuildContext& context) const {
    // A hidden badge returns the bare child without the padding used below, so showing one on a 24
    // by 24 icon grows the area to 34 by 30.
    if (!args.isLabelVisible) return args.child;
    const BadgeTheme th = BadgeTheme::of(context);
    WidgetPtr mark;
    // The side padding of 4 plus a minimum width of largeSize - 8 makes the pill at least
    // largeSize wide: with 16, 8 + 8 = 16, so a short label gets a round mark. An empty string
    // passed here directly still gives a pill, not a dot.
    if (args.label)
        mark = ShapedBox({.shape = ShapeBorder::stadium(), .color = th.background, .padding = EdgeInsets::symmetric(4, 0),
                          .child = ConstrainedBox({.minWidth = th.largeSize - 8, .minHeight = th.largeSize,
                                                   .child = Center(Text(*args.label, {.style = th.textStyle.merge({.color = th.foreground}), .textAlign = TextAlign::center, .softWrap = false}))})});
    else
        mark = SizedBox({.width = th.smallSize, .height = th.smallSize, .child = ShapedBox({.shape = ShapeBorder::circle(), .color = th.background})});
    // The padding leaves room at the top and end for the mark to stick out past the child. Using
    // end rather than right moves the mark to the left corner in right-to-left text.
    return Stack({.children = {Padding({.padding = EdgeInsetsDirectional{.top = 6, .end = 10}, .child = args.child}),
                               Positioned({.top = 0, .end = 0, .child = mark})}});
}

}  // namespace tk
