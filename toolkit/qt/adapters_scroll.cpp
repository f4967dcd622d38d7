// Scroll views and the lazy list.
#include "toolkit/qt/render_node.h"
#include "toolkit/qt/views.h"

#include <QLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace tk::qt::renderer_impl {

// The column of a scroll area's content. Qt stops a change of size at a
// scroll area; this area asks for its content's height, so a change of the
// content changes the area's wish too and is passed on to the boxes around
// it, as a change inside any box is (a sheet grows with its search results).
class ContentLayout : public QVBoxLayout {
public:
    explicit ContentLayout(QWidget* area) : area_(area) {}
    void invalidate() override {
        QVBoxLayout::invalidate();
        if (area_) area_->updateGeometry();
    }
    // The area is going: what it holds is taken down without telling it.
    void forget() { area_ = nullptr; }

private:
    QWidget* area_;
};

// A scroll area that asks for the height of all it holds (at its width), so
// a box sized to its content (a sheet, a dialog) gives it that height and it
// scrolls only when the room is short. Qt's own caps the wish at 24 lines.
class ContentScrollArea : public QScrollArea {
public:
    ContentScrollArea() = default;
    ~ContentScrollArea() override {
        if (QWidget* inner = widget())
            if (auto* l = dynamic_cast<ContentLayout*>(inner->layout())) l->forget();
    }
    QSize sizeHint() const override {
        QWidget* inner = widget();
        if (!inner) return QScrollArea::sizeHint();
        QLayout* l = inner->layout();
        if (!l || !inner->hasHeightForWidth()) return inner->sizeHint() + frame();
        // The content's own size, without its height at that width (Qt's
        // whole wish of a view works that out): each layout keeps its
        // height for one width, so asking at two widths in turn would work
        // out the whole content twice every time the area is asked.
        const QMargins m = inner->contentsMargins();
        QSize s = l->sizeHint().grownBy(m);
        // Until a layout gave the area its width, the viewport's is Qt's
        // placeholder: the content's own width is nearer to what it gets.
        const int w = testAttribute(Qt::WA_Resized) && viewport()->width() > 0 ? viewport()->width() : s.width();
        s.setHeight(inner->heightForWidth(w));
        return s + frame();
    }
    // A short content needs no more room than it takes (Qt's least is the
    // size of two scroll bars, which left a gap under a dialog's message).
    QSize minimumSizeHint() const override {
        const QSize least = QScrollArea::minimumSizeHint();
        return QSize(least.width(), std::min(least.height(), sizeHint().height()));
    }

protected:
    QSize frame() const {
        const int f = 2 * frameWidth();
        return QSize(f, f);
    }
    // Its wish is the height of its content at the viewport's width: at a
    // new width, the box around it asks again (it was first asked before
    // the area had its width, when the content's text was wrapped narrower).
    void resizeEvent(QResizeEvent* e) override {
        QScrollArea::resizeEvent(e);
        if (e->size().width() != e->oldSize().width() && widget() && widget()->hasHeightForWidth()) updateGeometry();
    }
};

class ScrollAdapter : public Adapter {
public:
    struct Extra {
        std::shared_ptr<ScrollController> controller;
        ListenerId id = 0;
        QPointer<QObject> link;  // context of our connections; deleting it cuts them
        ~Extra() {
            if (controller) controller->removeListener(id);
            delete link.data();
        }
    };
    QWidget* create(Renderer&, Element&) override {
        auto* area = new ContentScrollArea();
        area->setVerticalScrollBar(new ScrollBarView());
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setFocusPolicy(Qt::NoFocus);  // a scrolling area is no control: no focus, no focus frame
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inner = newHolderView();
        drawOnlyWhatIsNew(inner);
        auto* l = setQuietLayout(inner, new ContentLayout(area));
        l->setSpacing(0);
        area->setWidget(inner);
        area->viewport()->setAutoFillBackground(false);
        inner->setAutoFillBackground(false);
        return area;
    }
    void update(Renderer&, Element& e, Node& n, bool childrenChanged) override {
        const auto& a = static_cast<const ScrollViewport&>(e.widget()).args;
        auto* area = static_cast<QScrollArea*>(n.view.data());
        auto* inner = area->widget();
        const Insets p = a.padding.resolve(dirOf(e));
        auto* l = static_cast<QVBoxLayout*>(inner->layout());
        l->setContentsMargins(int(p.left), int(p.top), int(p.right), int(p.bottom));
        area->setLayoutDirection(qtDir(dirOf(e)));
        applyScheme(area->verticalScrollBar(), Theme::of(e).colorScheme);
        if (childrenChanged) {
            fillBox(l, viewsOf(n));
            l->addStretch(1);
            // The column of a list's rows grows with them, as the content does.
            for (QWidget* v : viewsOf(n)) drawOnlyWhatIsNew(v);
        }
        auto extra = std::static_pointer_cast<Extra>(n.extra);
        if (extra && extra->controller == a.controller) return;
        n.extra.reset();  // drops the old listener and connections
        extra = std::make_shared<Extra>();
        extra->controller = a.controller;
        extra->link = new QObject(area);
        QPointer<QScrollArea> guard(area);
        auto* c = a.controller.get();
        extra->id = c->addListener([guard, c] {
            if (guard && guard->verticalScrollBar()->value() != int(c->offset()))
                guard->verticalScrollBar()->setValue(int(c->offset()));
        });
        std::weak_ptr<ScrollController> wc = a.controller;
        QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, extra->link, [wc](int v) {
            if (auto c = wc.lock()) c->jumpTo(v);
        });
        QObject::connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, extra->link, [wc, guard](int, int max) {
            if (auto c = wc.lock(); c && guard) c->setExtents(max, guard->viewport()->height());
        });
        n.extra = extra;
        if (c->offset() > 0) area->verticalScrollBar()->setValue(int(c->offset()));
    }
};

class LazyListAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        auto* v = new LazyListView();
        v->link(e);
        return v;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        auto& l = static_cast<LazyListElement&>(e);
        const auto& a = l.list().args;
        auto* v = static_cast<LazyListView*>(n.view.data());
        v->setLayoutDirection(qtDir(dirOf(e)));
        applyScheme(v->verticalScrollBar(), Theme::of(e).colorScheme);
        const Qt::ScrollBarPolicy bar = a.keepBarRoom ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
        if (v->verticalScrollBarPolicy() != bar) v->setVerticalScrollBarPolicy(bar);
        std::vector<std::pair<int, QWidget*>> shown;
        std::size_t k = 0;
        for (const auto& [i, item] : l.items()) {
            if (k < n.children.size() && n.children[k].view) shown.emplace_back(i, n.children[k].view);
            ++k;
        }
        // Rows that size themselves are measured first, so they are placed by
        // their own height in this frame already.
        const Insets padding = a.padding.resolve(dirOf(e));
        if (a.measureRows) {
            for (const auto& [i, w] : shown) l.reportItemExtent(i, v->measure(w, padding));
            l.settleOffset();
        }
        std::vector<LazyListView::Row> rows;
        rows.reserve(shown.size());
        for (const auto& [i, w] : shown) rows.push_back({w, l.itemTop(i), l.itemExtentAt(i)});
        v->place(rows, l.itemTop(a.itemCount), a.measureRows || a.itemExtentBuilder ? l.estimatedExtent() : a.itemExtent,
                 padding, a.controller ? a.controller->offset() : 0);
    }
};

void addScrollAdapters(AdapterTable& t) {
    t[std::type_index(typeid(ScrollViewport))].reset(new ScrollAdapter);
    t[std::type_index(typeid(LazyListViewport))].reset(new LazyListAdapter);
}

}  // namespace tk::qt::renderer_impl
