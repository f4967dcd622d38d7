#pragma once
// Layout helpers: a builder that knows its width, grids whose column count
// follows the width, a width cap as a share of the window, text that ignores
// the text scale, page views swiped sideways and pull to refresh.
#include "runtime/task.h"
#include "toolkit/animation/controller.h"
#include "toolkit/controls/input.h"
#include "toolkit/themes/component_themes.h"

namespace tk {

struct BoxConstraints {
    double maxWidth = 0, maxHeight = 0;
    bool operator==(const BoxConstraints&) const = default;
};

// Builds with the width and height its area has: the window's until the
// first layout tells the real ones.
class LayoutBuilder : public StatefulWidget {
public:
    using Fn = std::function<WidgetPtr(BuildContext&, const BoxConstraints&)>;
    explicit LayoutBuilder(Fn builder, Key key = {}) : StatefulWidget(std::move(key)), builder(std::move(builder)) {}
    std::unique_ptr<StateBase> createState() const override;
    Fn builder;
};

struct GridArgs {
    int columns = 0;  // fixed, or 0: from the width
    double minTileWidth = 160;  // with columns 0: as many as fit, at least one
    int maxColumns = 12;
    double spacing = 8, runSpacing = 8;
    bool equalHeightRows = true;  // the tiles of a row take the tallest one's height
    std::vector<WidgetPtr> children;
    Key key;
};

// Columns for a width: floor((width + spacing) / (minTile + spacing)), 1..max.
int gridColumnsFor(double width, const GridArgs& a);

class Grid : public StatelessWidget {
public:
    explicit Grid(GridArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    GridArgs args;
};

// Its child below a text scale of 1 (labels that must not grow).
inline WidgetPtr NoTextScale(WidgetPtr child) { return TextScale(1.0, std::move(child)); }

// Its child at most `fraction` of the window wide, centred.
struct MaxWidthArgs {
    double fraction = 1;
    std::optional<double> maxWidth;  // also never wider than this
    WidgetPtr child;
    Key key;
};
class MaxWidthBox : public StatelessWidget {
public:
    explicit MaxWidthBox(MaxWidthArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    MaxWidthArgs args;
};

// Which page a page view shows.
class PageController : public ChangeNotifier {
public:
    explicit PageController(int initialPage = 0) : page_(initialPage) {}
    int page() const { return page_; }
    int pageCount() const { return count_; }
    void jumpToPage(int p) {
        p = count_ > 0 ? std::clamp(p, 0, count_ - 1) : std::max(0, p);
        if (p == page_) return;
        page_ = p;
        notifyListeners();
    }
    void nextPage() { jumpToPage(page_ + 1); }
    void previousPage() { jumpToPage(page_ - 1); }
    void setPageCount(int n) { count_ = n; }

private:
    int page_;
    int count_ = 0;
};

struct PageViewArgs {
    std::shared_ptr<PageController> controller;
    std::vector<WidgetPtr> children;
    std::function<void(int)> onPageChanged;
    rt::Micros duration = rt::milliseconds(250);
    Key key;
};

// One page at a time; a sideways swipe (or the arrow keys) turns to the next
// or previous page in the reading direction, with a slide.
class PageView : public StatefulWidget {
public:
    explicit PageView(PageViewArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    PageViewArgs args;
};

struct RefreshIndicatorArgs {
    std::function<rt::Task<void>()> onRefresh;
    WidgetPtr child;
    Key key;
};

// Pull to refresh. On the desktop F5 (or refresh(), or the tester's pull)
// starts it too; the spinner stays until the refresh task ends. A pull while
// one runs starts nothing.
class RefreshIndicator : public StatefulWidget {
public:
    explicit RefreshIndicator(RefreshIndicatorArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    // The refresh action (a menu entry, an app bar button): starts the nearest
    // indicator above `context`; false when there is none or one runs.
    static bool refresh(BuildContext& context);
    RefreshIndicatorArgs args;
};

class RefreshIndicatorState : public State<RefreshIndicator> {
public:
    // Starts a refresh; false when one is already running.
    bool refresh();
    bool refreshing() const { return running_; }
    WidgetPtr build(BuildContext& context) override;

private:
    static rt::Task<void> run(RefreshIndicatorState* self, rt::LiveToken token, std::function<rt::Task<void>()> fn);
    bool running_ = false;
    double pull_ = 0;
};

}  // namespace tk
