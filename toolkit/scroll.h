#pragma once
// Vertical scrolling: the scroll controller, a scroll view of one child, a
// list of given children, and a lazy list that builds only the rows in view.
#include "toolkit/widgets.h"

#include <map>

namespace tk {

// The scroll offset of a scrollable, shared with whoever drives it.
class ScrollController : public ChangeNotifier {
public:
    double offset() const { return offset_; }
    // Clamped to 0..maxScrollExtent once the extent is known.
    void jumpTo(double offset);
    double maxScrollExtent() const { return max_; }
    double viewportExtent() const { return viewport_; }
    bool hasExtent() const { return hasExtent_; }
    // Told by the scrollable (the lazy list, the renderer's scroll area).
    void setExtents(double maxScrollExtent, double viewport);

    // Brings the row at `index` of a lazy list to the top of the view (as far
    // as the list can scroll; the first row brings the top of the list), with
    // rows of any height. Acted on by the list at its next build.
    void jumpToIndex(int index);
    std::optional<int> pendingIndex() const { return pendingIndex_; }
    // The list took the jump.
    void clearPendingIndex() { pendingIndex_.reset(); }

private:
    std::optional<int> pendingIndex_;
    double offset_ = 0;
    double max_ = 0;
    double viewport_ = 0;
    bool hasExtent_ = false;
};

struct ScrollViewArgs {
    std::shared_ptr<ScrollController> controller;
    Insets padding;
    bool alwaysScrollable = false;  // scrolls (and takes a pull) even when short
    WidgetPtr child;
    Key key;
};

// The primitive behind SingleChildScrollView: always has a controller.
class ScrollViewport : public SingleChildRenderWidget {
public:
    explicit ScrollViewport(ScrollViewArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    ScrollViewArgs args;
};

// One child that scrolls vertically. Keeps its own controller when none is given.
class SingleChildScrollView : public StatefulWidget {
public:
    explicit SingleChildScrollView(ScrollViewArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    ScrollViewArgs args;
};

struct ListViewArgs {
    std::shared_ptr<ScrollController> controller;
    Insets padding;
    bool alwaysScrollable = false;
    std::vector<WidgetPtr> children;
    Key key;
};

struct ListViewBuilderArgs {
    int itemCount = 0;
    std::function<WidgetPtr(BuildContext&, int index)> itemBuilder;
    double itemExtent = 56;  // every row has this height (unless one of the two below is given)
    // Rows of varying height known up front: the height of the row at an index.
    std::function<double(int index)> itemExtentBuilder;
    // Rows that take their own height: the renderer measures each row it
    // builds; a row not measured yet counts as the average of those measured
    // (itemExtent before any is). When a measure differs from the guess, the
    // row at the top of the view stays where it is on the screen.
    bool measureRows = false;
    std::shared_ptr<ScrollController> controller;
    Insets padding;
    double cacheExtent = 250;  // rows this far outside the view are built too
    std::optional<double> viewportHeight;  // default: what the renderer reports, else the screen height
    // The scroll bar's room is kept while nothing scrolls: rows keep their
    // width when the list grows past the view or shrinks back into it.
    bool keepBarRoom = false;
    // The identity of the item at an index. Rows keep their state with their
    // item when items are inserted or removed. Without it, a row widget's own
    // key serves; rows without either keep their state by index.
    std::function<Key(int index)> itemKey;
    // What the row of an item shows, as a text (used with itemKey): when the
    // list is built again, a row whose item and signature are those it was
    // built with is kept as it is, not built again, so a change rebuilds only
    // the rows it changed. An empty signature is always built again. A change
    // of a scope the list's rows were made with (theme, language) builds every
    // row again.
    std::function<QString(int index)> itemSignature;
    Key key;
};

// A scrolling list: of given children (all built), or, with builder(), a lazy
// list that builds only the rows in and near the view.
class ListView : public StatelessWidget {
public:
    explicit ListView(ListViewArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    static WidgetPtr builder(ListViewBuilderArgs a);
    ListViewArgs args;
};

// The lazy list. Rows keep their state while they stay in range.
class LazyList : public StatefulWidget {
public:
    explicit LazyList(ListViewBuilderArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    ListViewBuilderArgs args;
};

// The primitive behind LazyList (its controller is always set).
class LazyListViewport : public RenderWidget {
public:
    explicit LazyListViewport(ListViewBuilderArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<Element> createElement(const WidgetPtr& self) const override;
    ListViewBuilderArgs args;
};

class LazyListElement : public Element {
public:
    using Element::Element;
    ~LazyListElement() override;
    bool isRenderElement() const override { return true; }
    void mount(Element* parent) override;
    void update(const WidgetPtr& newWidget) override;
    void didChangeDependencies() override;
    void deactivate() override;
    void unmount() override;
    void visitChildren(const std::function<void(Element*)>& fn) const override {
        for (auto& [i, e] : items_) fn(e.get());
    }
    const LazyListViewport& list() const { return static_cast<const LazyListViewport&>(widget()); }
    // The rows built now, by index.
    const std::map<int, std::unique_ptr<Element>>& items() const { return items_; }
    double viewportExtent() const;
    double contentExtent() const;
    // The renderer reports the real height of the view.
    void setViewportExtent(double h);
    // And its width: rows measured at another width are measured again.
    void setViewportWidth(double w);
    std::pair<int, int> visibleRange() const;  // first, last (inclusive); last < first when empty

    // Where a row lies (from the top of the content, padding left out) and
    // its height: given, measured, or the estimate.
    double itemTop(int index) const;
    double itemExtentAt(int index) const;
    // The renderer's measure of a row (rows that take their own height).
    void reportItemExtent(int index, double extent);
    // The estimate for rows not measured yet.
    double estimatedExtent() const;
    // Moves the offset so that the row at the top of the view stays put after
    // rows changed their height (the renderer, after its measures).
    void settleOffset() { placeOffset(); }

protected:
    void performRebuild() override;

private:
    void listen();
    void rebuildRange(int first, int last);
    bool uniform() const;
    void layoutRows() const;  // the row tops, when stale
    int indexAt(double y) const;  // the row at content height y
    void placeOffset();
    std::map<int, std::unique_ptr<Element>> items_;
    std::map<int, QString> itemKeys_;  // the item key each row was built for
    std::map<int, QString> itemSignatures_;  // and its signature
    ListenerSlot slot_;
    std::optional<double> reportedViewport_;
    std::optional<double> reportedWidth_;
    bool rebuildAll_ = true;
    // Rows of varying height.
    // By index, up to the last row measured (the rows after it are not);
    // negative when not measured.
    std::vector<double> measured_;
    double measuredSum_ = 0;
    int measuredCount_ = 0;
    // The tops of the rows laid out one by one: itemCount + 1 entries, or
    // with measured rows one more than measured_ holds, the rows after
    // those standing at the estimate each.
    mutable std::vector<double> tops_;
    mutable bool topsStale_ = true;
    // The row at the top of the view and how far into it the view starts:
    // kept on the screen when the rows above change their height.
    int anchor_ = 0;
    double anchorDelta_ = 0;
    std::optional<double> lastOffset_;
    bool settingOffset_ = false;
};

}  // namespace tk
