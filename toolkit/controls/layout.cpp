/*
 * Builds layouts from measured widths and wraps content in paging and pull to refresh. The layout
 * builder starts from the MediaQuery size and builds again once SizeReporter has given the real
 * one; the grid picks its columns from that. In the page view, arrow keys and swipes only move the
 * PageController, and its listener starts the slide. The refresh indicator turns a long pull, F5
 * or a refresh() call into one running task, with a spinner until it ends.
 */
#include "toolkit/controls/layout.h"

#include "toolkit/controls.h"
#include "toolkit/localizations.h"

#include <cmath>

namespace tk {

// -------------------------------------------------------- layout builder

namespace {
class LayoutBuilderState : public State<LayoutBuilder> {
public:
    WidgetPtr build(BuildContext& ctx) override {
        // Before the first layout no size is known, so the MediaQuery size stands in for it.
        if (!measured_) {
            const auto& m = MediaQuery::of(ctx);
            size_ = {m.width, m.height};
        }
        return SizeReporter({.onSize = [this](double w, double h) {
                                 // A report can arrive after the state has left the tree, when
                                 // setState() must not run.
                                 if (!mounted()) return;
                                 const BoxConstraints c{w, h};
                                 // Stopping on an unchanged size ends the circle of report,
                                 // rebuild, layout and report. The first report passes even if it
                                 // equals the estimate, so that measured_ is set and later builds
                                 // stop reading MediaQuery.
                                 if (measured_ && c == size_) return;
                                 measured_ = true;
                                 setState([&] { size_ = c; });
                             },
                             .child = widget().builder(ctx, size_)});
    }

private:
    BoxConstraints size_;
    bool measured_ = false;
};
}  // namespace

std::unique_ptr<StateBase> LayoutBuilder::createState() const { return std::make_unique<LayoutBuilderState>(); }

// ------------------------------------------------------------------ grid

int gridColumnsFor(double width, const GridArgs& a) {
    // A fixed count overrides both minTileWidth and maxColumns.
    if (a.columns > 0) return a.columns;
    // n tiles have only n - 1 gaps, so one spacing is added to the width before dividing. Width
    // 500, minTileWidth 150 and spacing 10 give 510 / 160 = 3.19, so 3 columns.
    const int n = int(std::floor((width + a.spacing) / (a.minTileWidth + a.spacing)));
    // A width too small for one tile still gives one column, and a maxColumns below 1 counts as 1,
    // which keeps the bounds of clamp in order.
    return std::clamp(n, 1, std::max(1, a.maxColumns));
}

WidgetPtr Grid::build(BuildContext&) const {
    // The closure holds its own copy because the layout builder calls it after this build has
    // returned, and again after a new size.
    const GridArgs a = args;
    return LayoutBuilder([a](BuildContext&, const BoxConstraints& c) -> WidgetPtr {
        // With width 500, spacing 10 and 3 columns a cell is (500 - 20) / 3 = 160 wide. Rounding
        // down keeps cells and gaps within the width.
        const int cols = gridColumnsFor(c.maxWidth, a);
        // Fixed widths: every column gets the same share whatever its content.
        const double cell = std::max(0.0, std::floor((c.maxWidth - a.spacing * (cols - 1)) / cols));
        std::vector<WidgetPtr> rows;
        for (std::size_t i = 0; i < a.children.size(); i += std::size_t(cols)) {
            std::vector<WidgetPtr> cells;
            for (int k = 0; k < cols; ++k) {
                const std::size_t j = i + std::size_t(k);
                // Places past the last child become empty boxes of the same width, so with 7
                // children in 3 columns the last one keeps its column width.
                cells.push_back(SizedBox({.width = cell, .child = j < a.children.size() ? a.children[j] : WidgetPtr()}));
            }
            rows.push_back(Row({.crossAxisAlignment = a.equalHeightRows ? CrossAxisAlignment::stretch : CrossAxisAlignment::start,
                                .spacing = a.spacing,
                                .children = std::move(cells)}));
        }
        return Column({.crossAxisAlignment = CrossAxisAlignment::stretch, .mainAxisSize = MainAxisSize::min, .spacing = a.runSpacing,
                       .children = std::move(rows)});
    });
}

WidgetPtr MaxWidthBox::build(BuildContext& context) const {
    // The fraction is of the MediaQuery width, not of the parent's space, and the cap comes after
    // it: 1200 * 0.9 = 1080, which a maxWidth of 800 cuts to 800.
    double w = MediaQuery::of(context).width * args.fraction;
    if (args.maxWidth) w = std::min(w, *args.maxWidth);
    return Align({.alignment = Alignment::topCenter(), .child = ConstrainedBox({.maxWidth = w, .child = args.child})});
}

// ------------------------------------------------------------- page view

namespace {
class PageViewState : public TickerState<PageView> {
public:
    void initState() override {
        ctl_ = widget().args.controller ? widget().args.controller : std::make_shared<PageController>();
        // Starting at 1, the end of the slide, shows the first page in place without a transition.
        slide_ = std::make_unique<AnimationController>(*this, AnimationArgs{.duration = widget().args.duration, .value = 1});
        slide_->addListener([this] { setState(); });
        listen();
    }
    void didUpdateWidget(const PageView& old) override {
        // listen() also takes over the new controller's page as last_, so the swap itself is not
        // reported as a page change.
        if (widget().args.controller && widget().args.controller != old.args.controller) {
            ctl_ = widget().args.controller;
            listen();
        }
    }
    // The controller is shared and can outlive this state, while the listener captures this.
    void dispose() override { slot_.cancel(); }
    WidgetPtr build(BuildContext& ctx) override {
        const auto& a = widget().args;
        ctl_->setPageCount(int(a.children.size()));
        const bool rtl = Directionality::of(ctx) == TextDirection::rtl;
        // The controller's page can lie past the end when the list of children has shrunk. Without
        // children the upper bound is 0, not -1, which clamp needs.
        const int page = std::clamp(ctl_->page(), 0, std::max(0, int(a.children.size()) - 1));
        std::vector<WidgetPtr> pages;
        // The stack gets all pages, but tickers are enabled just for the one on show.
        for (int i = 0; i < int(a.children.size()); ++i) pages.push_back(TickerMode(i == page, a.children[std::size_t(i)]));
        // The incoming page slides in from the side it came from.
        const double v = curves::easeOutCubic().transform(slide_->value());
        // Going forward in left-to-right text, v = 0 gives an offset of 48 and opacity 0.4, v =
        // 0.5 gives 24 and 0.7, and v = 1 gives 0 and 1. Going back or right-to-left text flips
        // the sign; both together restore it.
        const double offset = (1 - v) * 48 * direction_ * (rtl ? -1 : 1);
        WidgetPtr body = IndexedStack({.index = page, .children = std::move(pages)});
        // The signed offset is split over two sides so that neither padding is negative.
        body = Padding({.padding = EdgeInsets{.left = std::max(0.0, offset), .right = std::max(0.0, -offset)},
                        .child = Opacity({.opacity = 0.4 + 0.6 * v, .child = body})});
        auto ctl = ctl_;
        return KeyHandler({.onKey = [ctl, rtl](int key) {
                               if (key == Qt::Key_Right) rtl ? ctl->previousPage() : ctl->nextPage();
                               else if (key == Qt::Key_Left) rtl ? ctl->nextPage() : ctl->previousPage();
                               else return false;
                               // Left and Right count as handled even when there is no further
                               // page to go to.
                               return true;
                           },
                           .skipTraversal = true,
                           .child = DragDetector({.onStart = [this](const DragDetails&) { dragged_ = 0; },
                                                  .onUpdate = [this](const DragDetails& d) { dragged_ += d.dx; },
                                                  .onEnd = [this, rtl](const DragDetails& d) {
                                                      // A swipe must cover a fifth of the width and at
                                                      // least 40: an area 150 wide needs 40, one 400 wide
                                                      // needs 80.
                                                      const double limit = std::max(40.0, d.width * 0.2);
                                                      if (std::abs(dragged_) < limit) return;
                                                      // Swiping toward the start edge shows the next page.
                                                      const bool towardStart = rtl ? dragged_ > 0 : dragged_ < 0;
                                                      towardStart ? ctl_->nextPage() : ctl_->previousPage();
                                                  },
                                                  .child = body})});
    }

private:
    void listen() {
        last_ = ctl_->page();
        slot_.listen(ctl_.get(), [this] {
            // A notification that leaves the page as it was must not restart the slide or call
            // onPageChanged.
            if (ctl_->page() == last_) return;
            // This has to be worked out before last_ is overwritten: from page 2 to page 1 it
            // gives -1.
            direction_ = ctl_->page() > last_ ? 1 : -1;
            last_ = ctl_->page();
            if (widget().args.onPageChanged) widget().args.onPageChanged(last_);
            slide_->forward(0);
            setState();
        });
    }
    std::shared_ptr<PageController> ctl_;
    std::unique_ptr<AnimationController> slide_;
    ListenerSlot slot_;
    int last_ = 0;
    int direction_ = 1;
    double dragged_ = 0;
};
}  // namespace

std::unique_ptr<StateBase> PageView::createState() const { return std::make_unique<PageViewState>(); }

// --------------------------------------------------------------- refresh

std::unique_ptr<StateBase> RefreshIndicator::createState() const { return std::make_unique<RefreshIndicatorState>(); }

bool RefreshIndicator::refresh(BuildContext& context) {
    auto* s = context.findAncestorState<RefreshIndicatorState>();
    return s && s->refresh();
}

bool RefreshIndicatorState::refresh() {
    // Only one refresh runs at a time; further pulls, key presses and calls are turned down until
    // it ends.
    if (running_ || !widget().args.onRefresh) return false;
    // The flag is set before the task starts. Set afterwards, it would stay on if the task had
    // already finished.
    setState([this] { running_ = true; });
    rt::spawn(run(this, token(), widget().args.onRefresh));
    return true;
}

// The coroutine takes fn by value, so its frame keeps the callback alive across suspensions even
// if the widget is replaced meanwhile.
rt::Task<void> RefreshIndicatorState::run(RefreshIndicatorState* self, rt::LiveToken token, std::function<rt::Task<void>()> fn) {
    co_await rt::ownedBy(std::move(token));
    try {
        co_await fn();
    } catch (...) {
        // The screen reports its own failures; the spinner just stops.
    }
    // Reached after success and failure alike, since the catch swallows the exception. Otherwise
    // running_ would stay true and block later refreshes.
    self->setState([self] { self->running_ = false; });
}

WidgetPtr RefreshIndicatorState::build(BuildContext& ctx) {
    const RefreshTheme th = RefreshTheme::of(ctx);
    // The child is the bottom layer, so the spinner is drawn over it and does not move it.
    std::vector<WidgetPtr> layers{widget().args.child};
    if (running_)
        layers.push_back(Positioned({.top = 16, .start = 0, .end = 0,
                                     .child = Center(ShapedBox({.shape = ShapeBorder::circle(),
                                                                .color = th.background,
                                                                .shadows = {BoxShadow{}},
                                                                .padding = EdgeInsets::all(8),
                                                                .child = CircularProgressIndicator({.color = th.color,
                                                                                                    .strokeWidth = th.strokeWidth,
                                                                                                    .size = 24,
                                                                                                    .semanticsLabel = ToolkitLabels::of(ctx).refreshIndicatorLabel,
                                                                                                    .key = "refresh-spinner"})}))}));
    return KeyHandler({.onKey = [this](int key) {
                           // F5 is taken even while a refresh is running, when refresh() just
                           // returns false.
                           if (key != Qt::Key_F5) return false;
                           refresh();
                           return true;
                       },
                       .skipTraversal = true,
                       .child = DragDetector({.onStart = [this](const DragDetails&) { pull_ = 0; },
                                              .onUpdate = [this](const DragDetails& d) { pull_ += d.dy; },
                                              .onEnd = [this](const DragDetails&) {
                                                  // pull_ is the net movement, so dragging back up
                                                  // counts against it: 100 down and 30 up leave 70,
                                                  // which does not refresh.
                                                  if (pull_ > 80) refresh();
                                                  pull_ = 0;
                                              },
                                              .child = Stack({.fit = StackFit::expand, .children = std::move(layers)})})});
}

}  // namespace tk
