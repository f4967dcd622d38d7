#include "toolkit/scroll.h"
#include "toolkit/render_equal.h"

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

void ScrollController::jumpToIndex(int index) {
    pendingIndex_ = std::max(0, index);
    notifyListeners();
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
    const int count = list().args.itemCount;
    const double extent = list().args.itemExtent;
    const bool measured = list().args.measureRows;
    Element::update(newWidget);
    const auto& a = list().args;
    if (a.controller.get() != before) {
        listen();
        lastOffset_.reset();
    }
    // The row tops stand while the count and the heights do: measured heights
    // are reported one by one, given ones may differ with every widget. A
    // change of a long list's widget then costs the rows in view, not a pass
    // over every row.
    if (a.itemCount != count || a.itemExtentBuilder || a.itemExtent != extent || a.measureRows != measured) topsStale_ = true;
    rebuildAll_ = true;
    forceRebuild();
    markNeedsRenderSync();
}

void LazyListElement::didChangeDependencies() {
    // The rows were made with what changed: none is kept as it is.
    itemSignatures_.clear();
    rebuildAll_ = true;
    Element::didChangeDependencies();
}

void LazyListElement::listen() {
    slot_.listen(list().args.controller.get(), [this] {
        if (!settingOffset_) markNeedsBuild();
    });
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

bool LazyListElement::uniform() const {
    const auto& a = list().args;
    return !a.itemExtentBuilder && !a.measureRows;
}

double LazyListElement::estimatedExtent() const {
    const auto& a = list().args;
    return measuredCount_ > 0 ? measuredSum_ / measuredCount_ : std::max(0.0, a.itemExtent);
}

double LazyListElement::itemExtentAt(int index) const {
    const auto& a = list().args;
    if (a.itemExtentBuilder) return std::max(0.0, a.itemExtentBuilder(index));
    if (a.measureRows) {
        if (index >= 0 && index < int(measured_.size()) && measured_[std::size_t(index)] >= 0) return measured_[std::size_t(index)];
        return estimatedExtent();
    }
    return std::max(0.0, a.itemExtent);
}

void LazyListElement::layoutRows() const {
    const int n = std::max(0, list().args.itemCount);
    const auto& a = list().args;
    if (a.measureRows && !a.itemExtentBuilder) {
        // One pass over the rows up to the last one measured, those not
        // measured among them at the estimate; the rows after it are not laid
        // out one by one (itemTop and indexAt count them at the estimate), so
        // a list of a million rows opened at its top lays out those in view.
        const std::size_t known = std::min(measured_.size(), std::size_t(n));
        if (!topsStale_ && tops_.size() == known + 1) return;
        tops_.resize(known + 1);
        tops_[0] = 0;
        const double estimate = estimatedExtent();
        double top = 0;
        for (std::size_t i = 0; i < known; ++i) {
            const double m = measured_[i];
            top += m >= 0 ? m : estimate;
            tops_[i + 1] = top;
        }
    } else {
        if (!topsStale_ && int(tops_.size()) == n + 1) return;
        tops_.resize(std::size_t(n) + 1);
        tops_[0] = 0;
        for (int i = 0; i < n; ++i) tops_[std::size_t(i) + 1] = tops_[std::size_t(i)] + itemExtentAt(i);
    }
    topsStale_ = false;
}

double LazyListElement::itemTop(int index) const {
    const int n = std::max(0, list().args.itemCount);
    index = std::clamp(index, 0, n);
    if (uniform()) return index * std::max(0.0, list().args.itemExtent);
    layoutRows();
    const std::size_t laid = tops_.size() - 1;
    if (std::size_t(index) <= laid) return tops_[std::size_t(index)];
    return tops_[laid] + double(std::size_t(index) - laid) * estimatedExtent();
}

int LazyListElement::indexAt(double y) const {
    const int n = list().args.itemCount;
    if (n <= 0) return 0;
    if (uniform()) {
        const double e = list().args.itemExtent;
        return e > 0 ? std::clamp(int(std::floor(y / e)), 0, n - 1) : 0;
    }
    layoutRows();
    const std::size_t laid = tops_.size() - 1;
    if (laid < std::size_t(n) && y >= tops_[laid]) {
        // Among the rows at the estimate.
        const double e = estimatedExtent();
        if (!(e > 0)) return n - 1;
        const double k = std::floor((y - tops_[laid]) / e);
        return int(std::min(double(n - 1), double(laid) + k));
    }
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(tops_.begin(), tops_.begin() + std::ptrdiff_t(std::min(laid, std::size_t(n))), y);
    return std::clamp(int(it - tops_.begin()) - 1, 0, n - 1);
}

double LazyListElement::contentExtent() const {
    const auto& a = list().args;
    return itemTop(std::max(0, a.itemCount)) + a.padding.vertical();
}

void LazyListElement::setViewportExtent(double h) {
    if (reportedViewport_ && *reportedViewport_ == h) return;
    reportedViewport_ = h;
    markNeedsBuild();
}

void LazyListElement::setViewportWidth(double w) {
    if (reportedWidth_ && *reportedWidth_ == w) return;
    const bool had = reportedWidth_.has_value();
    reportedWidth_ = w;
    if (!had || !list().args.measureRows) return;
    // Heights measured at the old width say little now.
    measured_.clear();
    measuredSum_ = 0;
    measuredCount_ = 0;
    topsStale_ = true;
    markNeedsBuild();
    markNeedsRenderSync();
}

namespace {
// The measured heights fitted to `count` rows (those past the last row
// measured are not held), their sum and number counted again from the rows
// that are left (true when some were dropped).
bool fitMeasures(std::vector<double>& measured, int count, double& sum, int& n) {
    const std::size_t want = std::size_t(std::max(0, count));
    if (measured.size() <= want) return false;
    measured.resize(want);
    sum = 0;
    n = 0;
    for (double m : measured)
        if (m >= 0) {
            sum += m;
            ++n;
        }
    return true;
}
}  // namespace

void LazyListElement::reportItemExtent(int index, double extent) {
    const auto& a = list().args;
    if (!a.measureRows || index < 0 || index >= a.itemCount || !(extent >= 0)) return;
    fitMeasures(measured_, a.itemCount, measuredSum_, measuredCount_);
    if (std::size_t(index) >= measured_.size()) measured_.resize(std::size_t(index) + 1, -1.0);
    double& m = measured_[std::size_t(index)];
    if (m == extent) return;
    if (m >= 0) {
        measuredSum_ -= m;
    } else {
        ++measuredCount_;
    }
    m = extent;
    measuredSum_ += extent;
    topsStale_ = true;
    markNeedsBuild();
}

std::pair<int, int> LazyListElement::visibleRange() const {
    const auto& a = list().args;
    if (a.itemCount <= 0 || (uniform() && a.itemExtent <= 0)) return {0, -1};
    const double offset = a.controller ? a.controller->offset() : 0.0;
    const double top = offset - a.padding.top - a.cacheExtent;
    const double bottom = offset - a.padding.top + viewportExtent() + a.cacheExtent;
    const int first = indexAt(std::max(0.0, top));
    int last = indexAt(bottom);
    // A row that starts exactly at the bottom edge is not in range.
    if (last > first && itemTop(last) >= bottom) --last;
    return {first, std::max(first, last)};
}

void LazyListElement::placeOffset() {
    // Where the view stands: the row at its top (the anchor) and how far into
    // it. A scroll moves the anchor; a change of the rows' heights moves the
    // offset so that the anchor stays put on the screen.
    const auto& a = list().args;
    auto* c = a.controller.get();
    if (!c) return;
    if (fitMeasures(measured_, a.itemCount, measuredSum_, measuredCount_)) topsStale_ = true;
    const double maxOffset = std::max(0.0, contentExtent() - viewportExtent());
    std::optional<double> target;
    if (const auto index = c->pendingIndex()) {
        c->clearPendingIndex();
        anchor_ = std::clamp(*index, 0, std::max(0, a.itemCount - 1));
        anchorDelta_ = 0;
        // The first row goes to the top of the list, its padding shown too.
        target = anchor_ == 0 ? 0.0 : a.padding.top + itemTop(anchor_);
    } else if (!lastOffset_ || *lastOffset_ != c->offset()) {
        // Scrolled (or first shown): the anchor follows the offset. Rows that
        // came in at the top have only a guessed height yet: the anchor is the
        // first row in view already measured, so that what was on the screen
        // stays when they are measured.
        const double y = c->offset() - a.padding.top;
        anchor_ = indexAt(std::max(0.0, y));
        if (a.measureRows) {
            const double bottom = y + viewportExtent();
            int k = anchor_;
            while (k < a.itemCount && itemTop(k) < bottom && !(k < int(measured_.size()) && measured_[std::size_t(k)] >= 0)) ++k;
            if (k < a.itemCount && itemTop(k) < bottom) anchor_ = k;
        }
        anchorDelta_ = y - itemTop(anchor_);
    } else if (!uniform()) {
        target = a.padding.top + itemTop(anchor_) + anchorDelta_;
    }
    settingOffset_ = true;
    c->setExtents(maxOffset, viewportExtent());  // clamps a too large offset
    settingOffset_ = false;
    if (target) {
        const double v = std::clamp(*target, 0.0, maxOffset);
        if (v != c->offset()) {
            settingOffset_ = true;
            c->jumpTo(v);
            settingOffset_ = false;
        }
        if (v != *target) {
            // Clamped at an end: the anchor is where the view really starts.
            const double y = v - a.padding.top;
            anchor_ = indexAt(std::max(0.0, y));
            anchorDelta_ = y - itemTop(anchor_);
        }
    }
    lastOffset_ = c->offset();
}

// What ties the row at `i` to its element: the list's item key, else the
// row widget's own key when it identifies; empty: the row keeps its index.
static QString rowIdentity(const ListViewBuilderArgs& a, int i, const Widget& row) {
    if (a.itemKey) return a.itemKey(i).value();
    return row.key().identifies() ? row.key().value() : QString();
}

void LazyListElement::rebuildRange(int first, int last) {
    // Every row in range is built again, unless its item and signature are
    // those it was built with; a row's element follows its item key.
    const auto& a = list().args;
    struct Built {
        std::unique_ptr<Element> element;
        QString signature;
    };
    std::map<QString, Built> byKey;
    std::map<int, std::unique_ptr<Element>> byIndex;
    for (auto& [i, e] : items_) {
        const QString& k = itemKeys_[i];
        if (!k.isEmpty() && !byKey.count(k)) {
            byKey.emplace(k, Built{std::move(e), itemSignatures_[i]});
        } else {
            byIndex.emplace(i, std::move(e));
        }
    }
    items_.clear();
    itemKeys_.clear();
    itemSignatures_.clear();
    for (int i = first; i <= last; ++i) {
        const QString signature = a.itemKey && a.itemSignature ? a.itemSignature(i) : QString();
        if (!signature.isEmpty()) {
            const QString k = a.itemKey(i).value();
            if (auto it = byKey.find(k); !k.isEmpty() && it != byKey.end() && it->second.signature == signature) {
                items_.emplace(i, std::move(it->second.element));
                byKey.erase(it);
                itemKeys_.emplace(i, k);
                itemSignatures_.emplace(i, signature);
                continue;
            }
        }
        WidgetPtr w = a.itemBuilder ? a.itemBuilder(*this, i) : WidgetPtr();
        if (!w) w = SizedBox({});
        const QString k = rowIdentity(a, i, *w);
        std::unique_ptr<Element> old;
        if (!k.isEmpty()) {
            if (auto it = byKey.find(k); it != byKey.end()) {
                old = std::move(it->second.element);
                byKey.erase(it);
            }
        } else if (auto it = byIndex.find(i); it != byIndex.end()) {
            old = std::move(it->second);
            byIndex.erase(it);
        }
        items_.emplace(i, old ? updateChild(std::move(old), w) : inflate(w));
        itemKeys_.emplace(i, k);
        itemSignatures_.emplace(i, signature);
    }
    for (auto& [k, b] : byKey) deactivateChild(std::move(b.element));
    for (auto& [i, e] : byIndex) deactivateChild(std::move(e));
}

void LazyListElement::performRebuild() {
    Element::performRebuild();
    const auto& a = list().args;
    placeOffset();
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
            itemSignatures_.erase(it->first);
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        if (items_.count(i)) continue;
        WidgetPtr w = a.itemBuilder ? a.itemBuilder(*this, i) : WidgetPtr();
        if (!w) w = SizedBox({});
        itemKeys_[i] = rowIdentity(a, i, *w);
        itemSignatures_[i] = a.itemKey && a.itemSignature ? a.itemSignature(i) : QString();
        items_.emplace(i, inflate(w));
    }
    // The renderer places rows by the offset: any rebuild may move them.
    markNeedsRenderSync();
}

}  // namespace tk

namespace tk {

bool ScrollViewport::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &ScrollViewport::args); }

}  // namespace tk
