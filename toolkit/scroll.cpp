#include "toolkit/scroll.h"

#include <algorithm>
#include <cmath>

namespace tk {

void ScrollController::jumpTo(double offset) {
    double v = std::max(0.0, offset);
    if (hasExtent_) v = std::min(v, max_);
    if (v == offset_) return;
    offset_ = v;
    notifyListeners();
}

void ScrollController::setExtents(double maxScrollExtent, double viewport) {
    const double m = std::max(0.0, maxScrollExtent);
    const bool changed = !hasExtent_ || m != max_ || viewport != viewport_;
    max_ = m;
    viewport_ = viewport;
    hasExtent_ = true;
    if (offset_ > max_) {
        offset_ = max_;
        notifyListeners();
    } else if (changed) {
        // Extents alone do not move anything; no notification.
    }
}

namespace scroll_impl {

// The state of a scrolling widget that keeps its own controller when none is
// given, and hands the viewport its args with the controller always set.
template <typename W, typename Viewport>
class OwnControllerState : public State<W> {
public:
    void initState() override {
        if (!this->widget().args.controller) own_ = std::make_shared<ScrollController>();
    }
    void didUpdateWidget(const W&) override {
        if (!this->widget().args.controller && !own_) own_ = std::make_shared<ScrollController>();
    }
    WidgetPtr build(BuildContext&) override {
        auto a = this->widget().args;
        if (!a.controller) a.controller = own_;
        a.key = {};
        return Viewport(std::move(a));
    }

private:
    std::shared_ptr<ScrollController> own_;
};

using ScrollViewState = OwnControllerState<SingleChildScrollView, ScrollViewport>;
using LazyListState = OwnControllerState<LazyList, LazyListViewport>;

}  // namespace scroll_impl

std::unique_ptr<StateBase> SingleChildScrollView::createState() const {
    return std::make_unique<scroll_impl::ScrollViewState>();
}

std::unique_ptr<StateBase> LazyList::createState() const { return std::make_unique<scroll_impl::LazyListState>(); }

WidgetPtr ListView::build(BuildContext&) const {
    return SingleChildScrollView({.controller = args.controller,
                                  .padding = args.padding,
                                  .alwaysScrollable = args.alwaysScrollable,
                                  .child = Column({.crossAxisAlignment = CrossAxisAlignment::stretch,
                                                   .mainAxisSize = MainAxisSize::min,
                                                   .children = args.children})});
}

WidgetPtr ListView::builder(ListViewBuilderArgs a) { return LazyList(std::move(a)); }

std::unique_ptr<Element> LazyListViewport::createElement(const WidgetPtr& self) const {
    return std::make_unique<LazyListElement>(self);
}

LazyListElement::~LazyListElement() = default;

void LazyListElement::mount(Element* parent) {
    Element::mount(parent);
    listen();
    rebuildAll_ = true;
    performRebuild();
    markNeedsRenderSync();
}

void LazyListElement::update(const WidgetPtr& newWidget) {
    auto* before = list().args.controller.get();
    Element::update(newWidget);
    if (list().args.controller.get() != before) listen();
    rebuildAll_ = true;
    forceRebuild();
    markNeedsRenderSync();
}

void LazyListElement::listen() {
    slot_.listen(list().args.controller.get(), [this] { markNeedsBuild(); });
}

void LazyListElement::deactivate() {
    slot_.cancel();
    Element::deactivate();
}

void LazyListElement::unmount() {
    slot_.cancel();
    Element::unmount();
}

double LazyListElement::viewportExtent() const {
    if (list().args.viewportHeight) return *list().args.viewportHeight;
    if (reportedViewport_) return *reportedViewport_;
    if (const auto* m = read<MediaQuery>()) return m->data.height;
    return MediaQueryData{}.height;
}

double LazyListElement::contentExtent() const {
    const auto& a = list().args;
    return a.itemCount * a.itemExtent + a.padding.vertical();
}

void LazyListElement::setViewportExtent(double h) {
    if (reportedViewport_ && *reportedViewport_ == h) return;
    reportedViewport_ = h;
    markNeedsBuild();
}

std::pair<int, int> LazyListElement::visibleRange() const {
    const auto& a = list().args;
    if (a.itemCount <= 0 || a.itemExtent <= 0) return {0, -1};
    const double offset = a.controller ? a.controller->offset() : 0.0;
    const double top = offset - a.padding.top - a.cacheExtent;
    const double bottom = offset - a.padding.top + viewportExtent() + a.cacheExtent;
    int first = int(std::floor(top / a.itemExtent));
    int last = int(std::ceil(bottom / a.itemExtent)) - 1;
    first = std::clamp(first, 0, a.itemCount - 1);
    last = std::clamp(last, 0, a.itemCount - 1);
    return {first, last};
}

void LazyListElement::performRebuild() {
    Element::performRebuild();
    const auto& a = list().args;
    if (a.controller) a.controller->setExtents(contentExtent() - viewportExtent(), viewportExtent());
    const auto [first, last] = visibleRange();
    bool changed = false;
    // Rows that left the range go.
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->first < first || it->first > last) {
            deactivateChild(std::move(it->second));
            it = items_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        auto it = items_.find(i);
        if (it != items_.end() && !rebuildAll_) continue;
        WidgetPtr w = a.itemBuilder ? a.itemBuilder(*this, i) : WidgetPtr();
        if (!w) w = SizedBox({});
        if (it == items_.end()) {
            items_.emplace(i, inflate(w));
            changed = true;
        } else {
            it->second = updateChild(std::move(it->second), w);
        }
    }
    rebuildAll_ = false;
    (void)changed;
    // The renderer places rows by the offset: any rebuild may move them.
    markNeedsRenderSync();
}

}  // namespace tk
