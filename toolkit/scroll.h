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

private:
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
    bool sameRender(const RenderWidget& old) const override { return sameMembers(*this, old, &ScrollViewport::args); }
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
    double itemExtent = 56;  // every row has this height
    std::shared_ptr<ScrollController> controller;
    Insets padding;
    double cacheExtent = 250;  // rows this far outside the view are built too
    std::optional<double> viewportHeight;  // default: what the renderer reports, else the screen height
    // The identity of the item at an index. Rows keep their state with their
    // item when items are inserted or removed. Without it, a row widget's own
    // key serves; rows without either keep their state by index.
    std::function<Key(int index)> itemKey;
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
    std::pair<int, int> visibleRange() const;  // first, last (inclusive); last < first when empty

protected:
    void performRebuild() override;

private:
    void listen();
    void rebuildRange(int first, int last);
    std::map<int, std::unique_ptr<Element>> items_;
    std::map<int, QString> itemKeys_;  // the item key each row was built for
    ListenerSlot slot_;
    std::optional<double> reportedViewport_;
    bool rebuildAll_ = true;
};

}  // namespace tk
