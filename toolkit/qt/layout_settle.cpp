#include "toolkit/qt/layout_settle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QSet>
#include <algorithm>

namespace tk::qt {

namespace layout_settle_impl {

thread_local LayoutSettle* current = nullptr;

// Takes the layout requests posted for views below a root instead of
// letting each view run its layout as it comes.
class RequestCatcher final : public QObject {
public:
    explicit RequestCatcher(QWidget* root) : root_(root) {}
    std::vector<QPointer<QWidget>> caught;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::LayoutRequest || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w != root_ && !root_->isAncestorOf(w)) return false;
        caught.emplace_back(w);
        return true;
    }

private:
    QWidget* root_;
};

int depthOf(const QWidget* w) {
    int d = 0;
    for (; w; w = w->parentWidget()) ++d;
    return d;
}

void tell(QWidget* w) {
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(w, &request);
}

// Runs the layout of a view that waits for a pass; one that ran already,
// but at another size than its view has now (the view was resized while
// its layout was held, on its way in), runs again at that size.
void layOut(QWidget* view, QLayout* l) {
    if (!l->activate() && l->isEnabled() && l->geometry() != view->contentsRect()) l->setGeometry(view->contentsRect());
}

// Lays out `view` and every view below it (a new part of the page).
void layOutFresh(QWidget* view) {
    if (!view->isVisible()) return;
    if (QLayout* l = view->layout()) layOut(view, l);
    for (QObject* o : view->children())
        if (o->isWidgetType()) layOutFresh(static_cast<QWidget*>(o));
}

}  // namespace layout_settle_impl

LayoutSettle::LayoutSettle(QWidget* root) : root_(root), outer_(layout_settle_impl::current) {
    if (!outer_) layout_settle_impl::current = this;
}

LayoutSettle::~LayoutSettle() {
    if (layout_settle_impl::current == this) layout_settle_impl::current = nullptr;
    // Views left waiting by a settle that did not run get laid out by Qt.
    for (const auto& v : waiting_)
        if (v && v->isVisible())
            if (QLayout* l = v->layout()) l->activate();
}

LayoutSettle* LayoutSettle::covering(const QWidget* view) {
    LayoutSettle* s = layout_settle_impl::current;
    if (!s || !view) return nullptr;
    const QWidget* root = s->root_.data();
    return root && (view == root || root->isAncestorOf(view)) ? s : nullptr;
}

void LayoutSettle::run() {
    using namespace layout_settle_impl;
    QWidget* root = root_.data();
    if (!root || current != this) return;
    // The requests posted so far, taken before any of them runs.
    RequestCatcher catcher(root);
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(&catcher);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    app->removeEventFilter(&catcher);
    std::vector<QPointer<QWidget>> fresh;
    fresh.swap(waiting_);
    if (catcher.caught.empty() && fresh.empty()) return;

    // Above a view whose layout is out of date, every view whose parent holds
    // it in a layout is out of date too: its size may follow. Marked first,
    // so no layout runs on sizes that are about to change. The walk stops
    // where layouts stop (a scroll area's content) and at the root.
    struct Step {
        QPointer<QWidget> view;
        int depth;
    };
    std::vector<Step> steps;
    QSet<const QWidget*> seen;
    auto climb = [&](QWidget* from) {
        for (QWidget* x = from; x && x->isVisible() && !seen.contains(x);) {
            seen.insert(x);
            steps.push_back({x, depthOf(x)});
            if (x == root || !x->layout()) break;  // a view without a layout is only told again
            QWidget* up = x->parentWidget();
            x->updateGeometry();  // drops what its parent kept of its size and marks that layout out of date
            if (!up || !up->layout()) break;
            x = up;
        }
    };
    for (const auto& w : catcher.caught)
        if (w) climb(w.data());
    for (const auto& w : fresh) {
        QWidget* v = w.data();
        if (!v) continue;
        // A new view without a layout of its own changes only its parent's.
        QWidget* up = v->parentWidget();
        if (v->layout()) climb(v);
        else if (up && up->layout()) climb(up);
    }
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.depth < b.depth; });

    // From the outermost in: each layout runs once its view has its size. A
    // view whose size changes on the way has its layout run by the resize.
    QSet<const QWidget*> told;
    std::vector<QPointer<QWidget>> toldViews;
    for (const Step& s : steps) {
        QWidget* x = s.view.data();
        if (!x || !x->isVisible()) continue;
        QLayout* l = x->layout();
        if (!l) {
            if (!told.contains(x)) {
                told.insert(x);
                toldViews.emplace_back(x);
                tell(x);
            }
            continue;
        }
        // The top of a run of layouts inside a view without one (a scroll
        // area's content): that view sizes it first, from its new wishes.
        QWidget* up = x->parentWidget();
        if (x != root && up && !up->layout() && up->isVisible() && !told.contains(up)) {
            told.insert(up);
            toldViews.emplace_back(up);
            tell(up);
        }
        layOut(x, l);
    }
    for (const auto& w : fresh)
        if (w) layOutFresh(w.data());
    // Each layout that ran told its parent's layout that it changed: those
    // run again from the inside out, finding every view where it already is.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (QWidget* x = it->view.data(); x && x->isVisible())
            if (QLayout* l = x->layout()) layOut(x, l);
    // What they posted on the way asks for passes already made: dropped, so
    // the next frame does not take them for changes.
    for (const Step& s : steps)
        if (QWidget* x = s.view.data()) QCoreApplication::removePostedEvents(x, QEvent::LayoutRequest);
    for (const auto& t : toldViews)
        if (t) QCoreApplication::removePostedEvents(t.data(), QEvent::LayoutRequest);
}

}  // namespace tk::qt
