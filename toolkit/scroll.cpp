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
    dependOn<Directionality>();  // rows are placed from the start edge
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

void LazyListElement::rebuildRange(int first, int last) {
    // Every row in range is built again; a row's element follows its item key.
    const auto& a = list().args;
    std::map<QString, std::unique_ptr<Element>> byKey;
    std::map<int, std::unique_ptr<Element>> byIndex;
    for (auto& [i, e] : items_) {
        const QString& k = itemKeys_[i];
        if (!k.isEmpty() && !byKey.count(k)) {
            byKey.emplace(k, std::move(e));
        } else {
            byIndex.emplace(i, std::move(e));
        }
    }
    items_.clear();
    itemKeys_.clear();
    for (int i = first; i <= last; ++i) {
        WidgetPtr w = a.itemBuilder ? a.itemBuilder(*this, i) : WidgetPtr();
        if (!w) w = SizedBox({});
        const QString k = a.itemKey ? a.itemKey(i).value() : w->key().value();
        std::unique_ptr<Element> old;
        if (!k.isEmpty()) {
            if (auto it = byKey.find(k); it != byKey.end()) {
                old = std::move(it->second);
                byKey.erase(it);
            }
        } else if (auto it = byIndex.find(i); it != byIndex.end()) {
            old = std::move(it->second);
            byIndex.erase(it);
        }
        items_.emplace(i, old ? updateChild(std::move(old), w) : inflate(w));
        itemKeys_.emplace(i, k);
    }
    for (auto& [k, e] : byKey) deactivateChild(std::move(e));
    for (auto& [i, e] : byIndex) deactivateChild(std::move(e));
}

void LazyListElement::performRebuild() {
    Element::performRebuild();
    const auto& a = list().args;
    if (a.controller) a.controller->setExtents(contentExtent() - viewportExtent(), viewportExtent());
    const auto [first, last] = visibleRange();
    if (rebuildAll_) {
        rebuildRange(first, last);
        rebuildAll_ = false;
        markNeedsRenderSync();
        return;
    }
    // A scroll: rows that left the range go, rows that came in are built.
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->first < first || it->first > last) {
            deactivateChild(std::move(it->second));
            itemKeys_.erase(it->first);
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        if (items_.count(i)) continue;
        WidgetPtr w = a.itemBuilder ? a.itemBuilder(*this, i) : WidgetPtr();
        if (!w) w = SizedBox({});
        itemKeys_[i] = a.itemKey ? a.itemKey(i).value() : w->key().value();
        items_.emplace(i, inflate(w));
    }
    // The renderer places rows by the offset: any rebuild may move them.
    markNeedsRenderSync();
}

}  // namespace tk
