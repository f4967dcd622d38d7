#include "toolkit/qt/renderer.h"

#include "runtime/assets.h"

#include "toolkit/qt/layout_settle.h"
#include "toolkit/qt/render_node.h"
#include "toolkit/qt/view_adapter.h"
#include "toolkit/navigator.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QBoxLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QScrollBar>
#include <QSet>
#include <QTextLayout>
#include <QImage>
#include <string_view>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <algorithm>

namespace tk::qt {

namespace renderer_impl {

Qt::LayoutDirection qtDir(TextDirection d) { return d == TextDirection::rtl ? Qt::RightToLeft : Qt::LeftToRight; }

TextDirection dirOf(const Element& e) {
    const auto* d = e.read<Directionality>();
    return d ? d->textDirection : TextDirection::ltr;
}

QWidget* newContainer() {
    auto* w = newHolderView();
    auto* l = setQuietLayout(w, new QVBoxLayout());
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return w;
}

void fillBox(QBoxLayout* l, const std::vector<QWidget*>& views, Qt::Alignment align) {
    while (QLayoutItem* it = l->takeAt(0)) delete it;
    for (QWidget* v : views) {
        if (!v) continue;
        addToBox(l, v, 0, align);
        revealView(v);
    }
}

std::vector<QWidget*> viewsOf(const Node& n) {
    std::vector<QWidget*> out;
    for (const auto& c : n.children)
        if (c.view) out.push_back(c.view);
    return out;
}

// A primitive registered from outside the core (toolkit/qt/view_adapter.h).
class ExternalAdapter : public Adapter {
public:
    explicit ExternalAdapter(std::shared_ptr<ViewAdapter> a) : a(std::move(a)) {}
    bool passThrough() const override { return a->passThrough(); }
    QWidget* create(Renderer& r, Element& e) override { return a->create(e, r.clock()); }
    bool reusable(const Element&) const override { return a->reusable(); }
    void adopt(Element& e, QWidget* view) override { a->adopt(e, view); }
    void update(Renderer&, Element& e, Node& n, bool childrenChanged) override {
        a->update(e, n.view, viewsOf(n), childrenChanged);
    }
    std::shared_ptr<ViewAdapter> a;
};

}  // namespace renderer_impl

// ---------------------------------------------------------------- renderer

Renderer::Renderer(Host& host, rt::Clock& clock) : host_(host), clock_(clock) {
    using namespace renderer_impl;
    addLayoutAdapters(adapters_);
    addTextAdapters(adapters_);
    addInputAdapters(adapters_);
    addControlAdapters(adapters_);
    addScrollAdapters(adapters_);
    for (const auto& [type, adapter] : viewAdapters()) adapters_[type] = std::make_unique<ExternalAdapter>(adapter);
    fallback_ = std::make_unique<ContainerAdapter>();
}

Renderer::~Renderer() = default;

const Renderer::TypeFacts& Renderer::factsOf(const Widget& w) {
    const std::type_info& type = typeid(w);
    auto known = facts_.find(&type);
    if (known != facts_.end()) return known->second;
    auto it = adapters_.find(std::type_index(type));
    TypeFacts f{.adapter = it == adapters_.end() ? fallback_.get() : it->second.get(), .hash = std::type_index(type).hash_code()};
    return facts_.emplace(&type, f).first->second;
}

namespace renderer_keep {

// The first primitive at or below `e` (components show their child's).
Element* primitiveBelow(Element* e) {
    while (e && !e->isRenderElement()) {
        Element* child = nullptr;
        e->visitChildren([&](Element* c) { child = c; });
        e = child;
    }
    return e;
}

}  // namespace renderer_keep

QWidget* Renderer::cachedView(Element* e) {
    e = renderer_keep::primitiveBelow(e);
    if (!e) return nullptr;
    auto it = nodes_.find(e);
    return it == nodes_.end() ? nullptr : it->second.view.data();
}

namespace renderer_keep {

void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

std::size_t viewCount(const renderer_impl::Kept& k) {
    std::size_t n = k.owned && k.view ? 1 : 0;
    for (const auto& c : k.children) n += viewCount(c);
    return n;
}

// Whether every view of a kept row is still there.
bool whole(const renderer_impl::Kept& k) {
    if (k.owned && k.shape != 1 && !k.view) return false;
    for (const auto& c : k.children)
        if (!whole(c)) return false;
    return true;
}

void discard(renderer_impl::Kept& k) {
    if (QWidget* v = k.shown()) {
        v->hide();
        v->deleteLater();
    }
}

// At most this many rows, and views in them, are kept per list: a screenful
// or two of rows.
constexpr std::size_t kKeptRows = 48;
constexpr std::size_t kKeptViews = 1500;

}  // namespace renderer_keep

// Whether the kept views have the very form of the primitives below `e`
// (the shape is a hash: this rules out two shapes that hash alike).
bool Renderer::fits(Element* e, const renderer_impl::Kept& k) {
    using renderer_keep::primitiveBelow;
    if (k.type != factsOf(e->widget()).hash) return false;
    std::size_t i = 0;
    bool ok = true;
    e->visitChildren([&](Element* c) {
        if (!ok) return;
        if (i >= k.children.size()) {
            ok = false;
            return;
        }
        const renderer_impl::Kept& kc = k.children[i++];
        Element* from = primitiveBelow(c);
        ok = from ? fits(from, kc) : kc.shape == 1;
    });
    return ok && i == k.children.size();
}

std::optional<std::size_t> Renderer::shapeOf(Element* e) {
    using namespace renderer_keep;
    const TypeFacts& facts = factsOf(e->widget());
    if (!facts.adapter->reusable(*e)) return std::nullopt;
    std::size_t h = facts.hash;
    std::size_t count = 0;
    bool ok = true;
    e->visitChildren([&](Element* c) {
        ++count;
        if (!ok) return;
        Element* from = primitiveBelow(c);
        if (!from) {
            mix(h, 1);
            return;
        }
        const auto s = shapeOf(from);
        if (!s) ok = false;
        else mix(h, *s);
    });
    if (!ok) return std::nullopt;
    mix(h, count);
    return h;
}

void Renderer::adoptInto(Element* e, renderer_impl::Kept& k, const Element* list) {
    using namespace renderer_impl;
    Adapter& a = adapterFor(e->widget());
    Node n;
    n.owned = k.owned;
    n.list = list;
    n.adopted = true;
    if (k.owned && k.view) {
        QWidget* v = k.view.data();
        n.view = v;
        // Nothing of the element the view showed before stays on it: names
        // and tips are written again by the new element's primitives.
        a.adopt(*e, v);
        if (!a.namesView() && !v->accessibleName().isEmpty()) v->setAccessibleName(QString());
        if (!v->accessibleDescription().isEmpty()) v->setAccessibleDescription(QString());
        if (!v->toolTip().isEmpty()) v->setToolTip(QString());
        if (auto* link = dynamic_cast<ElementLink*>(v)) link->link(*e);
    }
    std::size_t i = 0;
    e->visitChildren([&](Element* c) {
        Kept& kc = k.children[i++];
        Element* from = renderer_keep::primitiveBelow(c);
        if (from) adoptInto(from, kc, list);
        n.children.push_back({kc.shown(), from});
    });
    if (!n.owned) n.view = n.children.empty() ? nullptr : n.children.front().view;
    nodes_[e] = std::move(n);
}

bool Renderer::adoptRow(Element* e, const Element* list) {
    using namespace renderer_impl;
    auto pool = pools_.find(list);
    if (pool == pools_.end() || pool->second.rows.empty()) return false;
    const auto shape = shapeOf(e);
    if (!shape) return false;
    auto& rows = pool->second.rows;
    // The views that stood at this very place, when they have the shape (a
    // keyed card replaced in a row that stays): the parent's layout then
    // holds what it held. Else the most recent of that shape (its views were
    // laid out last) among those already in the view the new part goes into:
    // a view moved to another parent is hidden by Qt, and showing it again
    // tells each widget in it. Else the most recent of that shape.
    auto pick = rows.rend();
    bool inParent = false;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->shape != *shape) continue;
        const QWidget* top = it->shown();
        if (!top) continue;
        const bool atPlace = top == slotWas_, here = top->parentWidget() == placingInto_;
        // Only a better one than the one picked is looked at closely.
        if (!atPlace && pick != rows.rend() && (inParent || !here)) continue;
        if (!renderer_keep::whole(*it) || !fits(e, *it)) continue;
        pick = it;
        inParent = here;
        if (atPlace || (inParent && !slotWas_)) break;
    }
    if (pick == rows.rend()) return false;
    Kept k = std::move(*pick);
    rows.erase(std::next(pick).base());
    adoptedTops_.insert(k.shown());
    pool->second.views -= std::min(pool->second.views, renderer_keep::viewCount(k));
    adoptInto(e, k, list);
    return true;
}

void Renderer::forgetList(const Element* list) {
    auto it = pools_.find(list);
    if (it == pools_.end()) return;
    for (auto& k : it->second.rows) renderer_keep::discard(k);
    pools_.erase(it);
}

QWidget* Renderer::syncElement(Element* e, const Element* list, bool parentFresh) {
    using namespace renderer_impl;
    if (!e) return nullptr;
    if (!e->isRenderElement()) {
        if (!e->subtreeNeedsRenderSync()) return cachedView(e);
        Element* child = nullptr;
        e->visitChildren([&](Element* c) { child = c; });
        QWidget* v = syncElement(child, list, parentFresh);
        e->clearRenderSync();
        return v;
    }
    auto it = nodes_.find(e);
    bool fresh = it == nodes_.end();
    // The first new primitive of a row may take over the views of a row of
    // the same shape that left the list.
    if (fresh && list && !parentFresh && adoptRow(e, list)) {
        it = nodes_.find(e);
        fresh = false;
    }
    const bool adopted = !fresh && it->second.adopted;
    if (!fresh && !adopted && !e->subtreeNeedsRenderSync() && !e->needsRenderSync()) return it->second.view.data();
    Adapter& a = adapterFor(e->widget());
    if (fresh) {
        Node n;
        n.owned = !a.passThrough();
        n.list = list;
        if (n.owned) n.view = a.create(*this, *e);
        it = nodes_.emplace(e, std::move(n)).first;
    }
    // The rows of a lazy list, and all inside them, are parts of that list.
    const Element* inside = dynamic_cast<const LazyListElement*>(e) ? e : list;
    // Children first: their views go into this one.
    std::vector<Child> kids;
    // A child that only carries data for this view (where it sits in a stack,
    // its share of a row) has no view of its own: when it changes, this view
    // places its children again.
    bool placementChanged = false;
    QWidget* const outer = placingInto_;
    if (it->second.owned) {
        placingInto_ = it->second.view.data();
        // A lazy list's rows sit in its viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(placingInto_)) placingInto_ = area->viewport();
    }
    const std::vector<Child> was = std::move(it->second.children);
    e->visitChildren([&](Element* c) {
        Element* from = renderer_keep::primitiveBelow(c);
        if (from && from->needsRenderSync() && adapterFor(from->widget()).passThrough()) placementChanged = true;
        slotWas_ = kids.size() < was.size() ? was[kids.size()].view : nullptr;
        kids.push_back({syncElement(c, inside, fresh), from});
    });
    placingInto_ = outer;
    slotWas_ = nullptr;
    Node& n = nodes_.at(e);
    bool childrenChanged = fresh || kids.size() != was.size();
    for (std::size_t i = 0; !childrenChanged && i < kids.size(); ++i)
        childrenChanged = kids[i].view != was[i].view || kids[i].from != was[i].from;
    n.children = std::move(kids);
    if (!n.owned) n.view = n.children.empty() ? nullptr : n.children.front().view;
    if (fresh || adopted || childrenChanged || placementChanged || e->needsRenderSync()) a.update(*this, *e, n, childrenChanged);
    n.adopted = false;
    e->clearRenderSync();
    return n.view.data();
}

QWidget* Renderer::sync(Element* root) {
    putAway();
    QWidget* v = syncElement(root, nullptr, false);
    // Kept rows no new row took are put out of sight now; the ones taken
    // stayed where they are.
    for (const auto& p : parkAfterSync_)
        if (p && !adoptedTops_.contains(p.data())) parkView(p.data());
    parkAfterSync_.clear();
    adoptedTops_.clear();
    return v;
}

void Renderer::dropped(Element* e) {
    using namespace renderer_impl;
    // Only a lazy list has a pool of kept rows (looked up, not cast for: this
    // runs for every element that leaves).
    auto it = nodes_.find(e);
    if (it == nodes_.end()) {
        forgetList(e);
        return;
    }
    // What the element showed, its children's parts taken in (they went first).
    const TypeFacts& facts = factsOf(e->widget());
    Kept k;
    k.owned = it->second.owned;
    k.view = k.owned ? it->second.view : QPointer<QWidget>();
    k.reusable = facts.adapter->reusable(*e);
    k.type = facts.hash;
    std::size_t shape = k.type;
    for (const Child& c : it->second.children) {
        if (!c.from) {
            renderer_keep::mix(shape, 1);
            Kept none;
            none.reusable = true;
            none.shape = 1;  // no view here
            k.children.push_back(std::move(none));
            continue;
        }
        auto d = droppedParts_.find(c.from);
        if (d == droppedParts_.end()) {
            k.reusable = false;
            continue;
        }
        Kept part = std::move(d->second.second);
        droppedParts_.erase(d);
        k.reusable = k.reusable && part.reusable;
        renderer_keep::mix(shape, part.shape);
        k.children.push_back(std::move(part));
    }
    renderer_keep::mix(shape, it->second.children.size());
    k.shape = shape;
    const Element* list = it->second.list;
    QPointer<QWidget> v = it->second.view;
    const bool owned = it->second.owned;
    nodes_.erase(it);
    if (owned && v)
        if (auto* x = dynamic_cast<renderer_impl::ExternalAdapter*>(facts.adapter)) x->a->dropped(v);
    if (owned && v) {
        if (auto* link = dynamic_cast<ElementLink*>(v.data())) link->unlink();
        // Put away at the next patch (putAway), together with the views dropped with it.
        putAway_.push_back(v);
    }
    droppedParts_[e] = {list, std::move(k)};
    forgetList(e);
}

void Renderer::putAway() {
    using renderer_impl::Kept;
    if (putAway_.empty() && droppedParts_.empty()) return;
    // Only the outermost of the views dropped together leaves the window; the
    // ones inside go with it. Taking each out on its own walked the window's
    // whole focus chain once per view.
    QSet<const QWidget*> gone;
    for (const auto& v : putAway_)
        if (v) gone.insert(v.data());
    const auto inner = [&](const QWidget* v) {
        for (const QWidget* up = v->parentWidget(); up; up = up->parentWidget())
            if (gone.contains(up)) return true;
        return false;
    };
    // The tops of rows that left a lazy list stay in their parent, out of sight,
    // with all inside them, for new rows of the same shape.
    QSet<const QWidget*> kept;
    for (auto& [e, entry] : droppedParts_) {
        auto& [list, k] = entry;
        QWidget* top = k.shown();
        if (!list || !k.reusable || !top || inner(top)) continue;
        parkAfterSync_.emplace_back(top);  // unless a new row takes it in this patch
        kept.insert(top);
        ListPool& pool = pools_[list];
        pool.views += renderer_keep::viewCount(k);
        pool.rows.push_back(std::move(k));
        while ((pool.views > renderer_keep::kKeptViews || pool.rows.size() > renderer_keep::kKeptRows) && !pool.rows.empty()) {
            Kept& oldest = pool.rows.front();
            pool.views -= std::min(pool.views, renderer_keep::viewCount(oldest));
            if (QWidget* w = oldest.shown()) kept.remove(w);
            renderer_keep::discard(oldest);
            pool.rows.erase(pool.rows.begin());
        }
    }
    droppedParts_.clear();
    std::vector<QWidget*> tops;
    for (const auto& p : putAway_) {
        QWidget* v = p.data();
        if (v && !kept.contains(v) && !inner(v)) tops.push_back(v);
    }
    putAway_.clear();
    leave(tops);
}

void Renderer::leave(const std::vector<QWidget*>& tops) {
    if (tops.empty()) return;
    // All of them go into one hidden holder in this window, which is deleted
    // with them. Within a window a view changes its parent without Qt walking
    // the window's focus chain (taking each out of the window walked it once
    // per view); the holder is deleted inside the window too, where each view
    // it holds leaves the chain on its own. The views of one parent move in
    // the order it holds them: Qt looks for each among its parent's children
    // and layout items from the front, where it then stands.
    QSet<const QWidget*> leaving;
    for (QWidget* v : tops) leaving.insert(v);
    std::vector<QWidget*> ordered;
    ordered.reserve(tops.size());
    QSet<const QWidget*> parents;
    for (QWidget* v : tops) {
        QWidget* parent = v->parentWidget();
        if (!parent) {
            ordered.push_back(v);
            continue;
        }
        if (parents.contains(parent)) continue;
        parents.insert(parent);
        for (QObject* o : parent->children())
            if (o->isWidgetType() && leaving.contains(static_cast<QWidget*>(o))) ordered.push_back(static_cast<QWidget*>(o));
    }
    auto* holder = new QWidget(&host_);
    holder->hide();  // and stays so when the window is shown
    for (QWidget* v : ordered) v->setParent(holder);
    holder->deleteLater();
}

// ------------------------------------------------------------------- host

// The one focus mark of the program: a 2 px ring in the theme's focus colour
// just outside the focused control, drawn over everything, taking no clicks.
class FocusRingView : public QWidget {
public:
    static constexpr int kOutset = 3;  // from the control's edge to the ring's outer edge
    explicit FocusRingView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focus-ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    QColor colour;
    double radius = 8;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
};


namespace host_pace {

// Frames in a row drawn at once when each was asked for by the one before.
constexpr int kChainedFrames = 8;
// Frames in a row that may leave their layout pass to the next.
constexpr int kPutSettles = 8;
// The wait for the next frame past those (60 frames a second).
constexpr rt::Micros kFrameTime{16667};

}  // namespace host_pace

namespace renderer_fonts {
// The faces a first frame may draw, and the substitutions of the names the
// screens use (installFonts registers the rest).
void installFirstFonts();
}  // namespace renderer_fonts

Host::Host(WidgetPtr root, rt::Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock) {
    // The rest come with the frames after the first.
    renderer_fonts::installFirstFonts();
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    binding_ = std::make_unique<Binding>(clock);
    renderer_ = std::make_unique<Renderer>(*this, clock);
    binding_->owner().onUnmount = [this](Element* e) { renderer_->dropped(e); };
    binding_->onFrameRequested = [this] {
        if (frameTimer_.active()) return;
        // Work a frame leaves for the next one (a list that measured the rows
        // it had guessed) is drawn at once, a few frames in a row; past that
        // the next frame waits for its time, so a page that keeps asking from
        // inside its frames is drawn at the frame rate, never in a busy loop.
        Renderer::Pace& pace = renderer_->pace;
        pace.chained = pace.drawing ? pace.chained + 1 : 0;
        const rt::Micros wait = pace.chained > host_pace::kChainedFrames ? host_pace::kFrameTime : rt::Micros{0};
        frameTimer_ = rt::Timer(clock_, wait, [this] {
            frameTimer_ = rt::Timer();
            drawFrame();
        });
    };
    binding_->addFrameListener([this] {
        // What the frame changed is laid out once, from the top down, before
        // the window is drawn again.
        LayoutSettle settle(this);
        Renderer::Pace& pace = renderer_->pace;
        for (const auto& w : std::exchange(pace.waiting, {}))
            if (w) settle.defer(w.data());
        QWidget* v = renderer_->sync(binding_->rootElement());
        auto* lay = static_cast<QVBoxLayout*>(layout());
        if (lay->count() == 0 || lay->itemAt(0)->widget() != v) {
            while (QLayoutItem* it = lay->takeAt(0)) delete it;
            if (v) {
                lay->addWidget(v);
                revealView(v);
            }
        }
        // A frame that left a build for the next one leaves its layout pass
        // to that one too: laid out now, a scroll view would judge by sizes
        // the next build changes (a list whose rows are still being measured
        // shows its scroll bar, which narrows the rows, which are measured
        // again, which hides the bar, and so on, a frame each).
        if (binding_->owner().hasDirty() && pace.settlesPut < host_pace::kPutSettles) {
            ++pace.settlesPut;
            pace.waiting = settle.putOff();
            return;
        }
        pace.settlesPut = 0;
        settle.run();
    });
    binding_->addFrameListener([this] {
        keepFocusInTopRoute();
        placeRing();
    });
    binding_->focusManager().traverse = [this](bool forward) { return moveFocus(forward); };
    binding_->rectOf = [this](const Element& e) -> std::optional<QRectF> {
        QWidget* v = renderer_->viewShowing(const_cast<Element*>(&e));
        if (!v || !v->isVisibleTo(this)) return std::nullopt;
        return QRectF(v->mapTo(this, QPoint(0, 0)), v->size());
    };
    ring_ = new FocusRingView(this);
    updateWindow();
    setRoot(std::move(root));
    drawFrame();
    qApp->installEventFilter(this);
}

bool Host::moveFocus(bool forward) {
    std::vector<QWidget*> order;
    binding_->focusManager().visitTopRoute([&](Element* e) {
        if (!e->isRenderElement()) return;
        QWidget* v = renderer_->viewOf(e);
        if (!v || !(v->focusPolicy() & Qt::TabFocus) || !v->isEnabled() || !v->isVisibleTo(this)) return;
        if (std::find(order.begin(), order.end(), v) == order.end()) order.push_back(v);
    });
    if (order.empty()) return false;
    // The focused control, or the one the focused widget sits in.
    auto it = order.end();
    for (QWidget* w = focusWidget(); w && w != this && it == order.end(); w = w->parentWidget())
        it = std::find(order.begin(), order.end(), w);
    QWidget* next = nullptr;
    if (it == order.end()) next = forward ? order.front() : order.back();
    else if (forward) next = std::next(it) == order.end() ? order.front() : *std::next(it);
    else next = it == order.begin() ? order.back() : *std::prev(it);
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool Host::focusNextPrevChild(bool) {
    // The control losing it (hidden with its page) gets it back when it is
    // shown on top again.
    if (QWidget* f = QApplication::focusWidget(); f && f != this && isAncestorOf(f)) keepAside(f, f == ringTarget_);
    setFocus(Qt::OtherFocusReason);
    return true;
}

bool Host::onTopRoute(const QWidget* control) const {
    for (const QWidget* v = control; v && v != this; v = v->parentWidget())
        if (const Element* e = renderer_->elementOfView(v)) return ModalRoute::isOnTop(*e);
    return true;
}

void Host::keepAside(QWidget* control, bool ringed) {
    std::erase_if(keptAside_, [control](const KeptFocus& k) { return !k.control || k.control == control; });
    keptAside_.push_back({control, ringed});
}

void Host::keepFocusInTopRoute() {
    std::erase_if(keptAside_, [](const KeptFocus& k) { return !k.control; });
    QWidget* focused = QApplication::focusWidget();
    const bool inHost = focused && (focused == this || isAncestorOf(focused));
    if (focused && !inHost) return;  // another window's
    if (inHost && focused != this) {
        if (onTopRoute(focused)) {
            // The focus was taken in the page on top: nothing kept aside for
            // that page is given it back any more.
            std::erase_if(keptAside_, [this](const KeptFocus& k) { return onTopRoute(k.control); });
            return;
        }
        keepAside(focused, focused == ringTarget_);
        setFocus(Qt::OtherFocusReason);
        return;
    }
    for (auto it = keptAside_.rbegin(); it != keptAside_.rend(); ++it) {
        QWidget* w = it->control;
        if (!onTopRoute(w) || !w->isVisibleTo(this) || !w->isEnabled()) continue;
        const bool ringed = it->ringed;
        keptAside_.erase(std::next(it).base());
        // Given back without its ring when it had none (it was clicked).
        w->setFocus(ringed ? Qt::TabFocusReason : Qt::ActiveWindowFocusReason);
        return;
    }
}

bool Host::takesKeysOf(const QWidget* receiver) const {
    if (!receiver) return false;
    if (receiver == this || isAncestorOf(receiver)) return true;
    if (!receiver->isAncestorOf(this)) return false;
    // The window itself (or a frame between it and the host): only when no
    // control of the window outside the host has the focus.
    const QWidget* focused = receiver->window()->focusWidget();
    return !focused || focused == receiver || focused == this || isAncestorOf(focused) || focused->isAncestorOf(this);
}

bool Host::focusUses(const QKeyEvent& key) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused == this || !isAncestorOf(focused)) return false;
    // Qt's own question: a control that wants a key that might be a shortcut
    // accepts its ShortcutOverride.
    QKeyEvent ask(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
    ask.ignore();
    probing_ = true;
    QCoreApplication::sendEvent(focused, &ask);
    probing_ = false;
    return ask.isAccepted();
}

void Host::bringIntoView(QWidget* control) {
    // From the innermost scrolling area out: each scrolls as little as
    // brings the control (and a little room round it) into its view, its
    // top first when the control is taller than the view.
    constexpr int kRoom = 16;
    for (QWidget* p = control->parentWidget(); p && p != this; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        if (!area || area->viewport() != p) continue;
        QScrollBar* bar = area->verticalScrollBar();
        if (!bar || bar->maximum() <= bar->minimum()) continue;
        const QRect r(control->mapTo(p, QPoint(0, 0)), control->size());
        const int room = std::min(kRoom, std::max(0, (p->height() - r.height()) / 2));
        int by = 0;
        if (r.bottom() + room >= p->height()) by = r.bottom() + room - p->height() + 1;
        if (r.top() - by < room) by = r.top() - room;
        if (by != 0) bar->setValue(bar->value() + by);
    }
}

void Host::ringAround(QWidget* target) {
    // A text field shows its focus in its own border, with its caret: a ring
    // round its line inside that border would be a box in a box.
    if (qobject_cast<QLineEdit*>(target) || qobject_cast<QPlainTextEdit*>(target)) target = nullptr;
    ringTarget_ = target;
    if (!target) {
        ring_->hide();
        return;
    }
    QColor colour = toQColor(ThemeData::light().colorScheme.primary);
    // The control's own element, or the nearest one above the focused widget.
    for (QWidget* w = target; w && w != this; w = w->parentWidget())
        if (const Element* e = renderer_->elementOfView(w)) {
            if (const auto* theme = e->read<Theme>()) colour = toQColor(theme->data().colorScheme.primary);
            break;
        }
    ring_->colour = colour;
    ring_->radius = 8;
    if (auto* b = dynamic_cast<ButtonView*>(target)) ring_->radius = b->cornerRadius() + FocusRingView::kOutset;
    placeRing();
}

void Host::placeRing() {
    QWidget* t = ringTarget_.data();
    if (!t || !t->isVisibleTo(this) || !t->hasFocus()) {
        ring_->hide();
        return;
    }
    const int o = FocusRingView::kOutset;
    const QRect r(t->mapTo(this, QPoint(0, 0)), t->size());
    const QRect ringRect = r.adjusted(-o, -o, o, o);
    // The ring shows only where the control's own parents show it: a control
    // scrolled under a bar or out of its list has its ring cut the same way,
    // never drawn over what covers it.
    QRect shown = ringRect & rect();
    for (QWidget* p = t->parentWidget(); p && p != this; p = p->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p) shown &= QRect(p->mapTo(this, QPoint(0, 0)), p->size());
    }
    if (shown.isEmpty()) {
        ring_->hide();
        return;
    }
    ring_->setGeometry(ringRect);
    if (shown == ringRect) ring_->clearMask();
    else ring_->setMask(QRegion(shown.translated(-ringRect.topLeft())));
    ring_->raise();
    ring_->show();
    ring_->update();
}

bool Host::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w != this && isAncestorOf(w)) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            // Moved by the keyboard: Tab, Shift+Tab or a shortcut. A click,
            // the window coming back and the program's own moves (a field
            // that asks for the focus, Qt's own when a page is switched)
            // show no ring.
            const bool byKeys = why == Qt::TabFocusReason || why == Qt::BacktabFocusReason || why == Qt::ShortcutFocusReason;
            if (type == QEvent::FocusIn) {
                // The control that had it before, in a page now covered (a
                // sheet's field took the focus from the form below), gets it
                // back when that page is on top again.
                if (QWidget* before = lastFocused_; before && before != w && !onTopRoute(before)) keepAside(before, lastRinged_);
                lastFocused_ = w;
                if (byKeys) bringIntoView(w);
                ringAround(byKeys ? w : nullptr);
            } else {
                if (w == lastFocused_) lastRinged_ = w == ringTarget_;
                if (w == ringTarget_ && why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) ringAround(nullptr);
            }
        }
        return false;
    }
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Hide || type == QEvent::Show) {
        // The control, or something it sits in, moved (a scroll, a layout).
        if (QWidget* t = ringTarget_.data(); t && watched != ring_) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && (w == t || w->isAncestorOf(t))) placeRing();
        }
        return false;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* m = static_cast<QMouseEvent*>(event);
        // The mouse's back button is the back action, as Escape is.
        if (m->button() == Qt::BackButton && w && (w == this || isAncestorOf(w))) {
            if (type == QEvent::MouseButtonPress) binding_->focusManager().handleKey(QKeyCombination(Qt::Key_Escape));
            event->accept();
            return true;
        }
        // An event a child ignores travels on to its parents: tell it once.
        const bool seen = m->timestamp() == lastPointer_.first && int(type) == lastPointer_.second;
        if (w && (w == this || isAncestorOf(w)) && m->button() == Qt::LeftButton && !seen) {
            lastPointer_ = {m->timestamp(), int(type)};
            const QPointF at = mapFromGlobal(m->globalPosition());
            binding_->dispatchPointer({.kind = type == QEvent::MouseButtonPress ? PointerEvent::Kind::down : PointerEvent::Kind::up,
                                       .x = at.x(),
                                       .y = at.y()});
        }
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    if (probing_) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!takesKeysOf(w)) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep Tab and Escape from Qt's own focus chain and shortcuts.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Escape) event->accept();
        return false;
    }
    if (k->key() == Qt::Key_Escape && focusUses(*k)) return false;
    if (!binding_->focusManager().handleKey(k->keyCombination())) return false;
    event->accept();
    return true;
}

Host::~Host() {
    qApp->removeEventFilter(this);
    frameTimer_.cancel();
    binding_->teardown();
    binding_->owner().onUnmount = nullptr;
}

void Host::setRoot(WidgetPtr root) { binding_->setRoot(std::move(root)); }

void Host::drawFrame() {
    frameTimer_.cancel();
    // The first frame of the program draws with the faces a first page
    // needs; any frame after it may draw any face.
    static bool first = true;
    if (!first) installFonts();
    first = false;
    // Frames asked for while this one is drawn are told apart from others.
    struct Drawing {
        bool& flag;
        const bool outer = !flag;
        explicit Drawing(bool& f) : flag(f) { flag = true; }
        ~Drawing() {
            if (outer) flag = false;
        }
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;
    } drawing(renderer_->pace.drawing);
    binding_->drawFrame();
}

QWidget* Host::viewOf(const Element* e) const { return renderer_->viewOf(e); }

void Host::warmFontsWhileIdle() {
    // A frame's time apart, so input and frames go first.
    fontWarmth_ = rt::Timer(clock_, host_pace::kFrameTime, [this] {
        fontWarmth_ = rt::Timer();
        if (warmNextFont()) warmFontsWhileIdle();
    });
}

void Host::updateWindow() {
    MediaQueryData m = binding_->window();
    m.width = width() > 0 ? width() : m.width;
    m.height = height() > 0 ? height() : m.height;
    m.devicePixelRatio = devicePixelRatioF();
    binding_->setWindow(m);
}

void Host::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    updateWindow();
}

void Host::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    binding_->setVisible(true);
}

void Host::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // A frame already asked for waits too: the binding asks again when shown.
    frameTimer_.cancel();
    binding_->setVisible(false);
}

Host* show(WidgetPtr root, QWidget* parent) {
    auto* h = new Host(std::move(root), rt::Clock::system(), parent);
    if (parent) {
        if (!parent->layout()) {
            auto* l = new QVBoxLayout(parent);
            l->setContentsMargins(0, 0, 0, 0);
        }
        parent->layout()->addWidget(h);
    }
    h->show();
    return h;
}

QImage renderToImage(WidgetPtr root, QSize size, double devicePixelRatio) {
    installFonts();
    rt::FakeClock clock;
    Host host(std::move(root), clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(size);
    host.show();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        host.drawFrame();
        if (host.layout()) host.layout()->activate();
    }
    QCoreApplication::processEvents();
    QImage img(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(devicePixelRatio);
    img.fill(Qt::white);
    host.render(&img);
    return img;
}

namespace renderer_subtree {

Element* keyed(Element* e, const Key& key) {
    if (!e) return nullptr;
    if (e->widget().key() == key) return e;
    Element* found = nullptr;
    e->visitChildren([&](Element* child) {
        if (!found) found = keyed(child, key);
    });
    return found;
}

// The view of an element, or of the first element below it that has one.
QWidget* viewBelow(const Host& host, Element* e) {
    if (!e) return nullptr;
    if (QWidget* v = host.viewOf(e)) return v;
    QWidget* found = nullptr;
    e->visitChildren([&](Element* child) {
        if (!found) found = viewBelow(host, child);
    });
    return found;
}

}  // namespace renderer_subtree

QImage renderSubtreeToImage(WidgetPtr root, const Key& subtree, QSize size, double devicePixelRatio) {
    installFonts();
    rt::FakeClock clock;
    Host host(std::move(root), clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(size);
    host.show();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        host.drawFrame();
        if (host.layout()) host.layout()->activate();
    }
    QCoreApplication::processEvents();
    QWidget* view = renderer_subtree::viewBelow(host, renderer_subtree::keyed(host.binding().rootElement(), subtree));
    if (!view || view->width() <= 0 || view->height() <= 0) return {};
    QImage img(view->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(devicePixelRatio);
    img.fill(Qt::transparent);
    view->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

QByteArray renderSubtreeToPng(WidgetPtr root, const Key& subtree, QSize size, double devicePixelRatio) {
    const QImage img = renderSubtreeToImage(std::move(root), subtree, size, devicePixelRatio);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (img.isNull() || !buffer.open(QIODevice::WriteOnly) || !img.save(&buffer, "PNG")) return {};
    return bytes;
}

bool renderToPng(WidgetPtr root, QSize size, const QString& path, double devicePixelRatio) {
    const QImage img = renderToImage(std::move(root), size, devicePixelRatio);
    return !img.isNull() && img.save(path, "PNG");
}

namespace renderer_fonts {

// Faces no first page draws: their files name families of their own
// ("Barlow Medium", "Barlow SemiBold"), which no screen asks for. They come
// after the first frame (installFonts), each one a read of its whole file.
bool laterFace(const QString& file) { return file == u"Barlow-500.ttf" || file == u"Barlow-600.ttf"; }

// The face files of the app's font folder that `later` picks out (or leaves
// out). The names are matched here: name filters would each be compiled as a
// regular expression, before the first frame.
QStringList faceFiles(const QDir& dir, bool later) {
    QStringList out;
    for (const QString& f : dir.entryList(QDir::Files)) {
        if (!f.endsWith(u".ttf", Qt::CaseInsensitive) && !f.endsWith(u".otf", Qt::CaseInsensitive)) continue;
        if (laterFace(f) == later) out.push_back(f);
    }
    return out;
}

// Registers `files` of `dir` with Qt, which has the font library read each
// one to describe it; the families they bring are added to `ours`.
void queryFaces(const QDir& dir, const QStringList& files, QSet<QString>& ours) {
    for (const QString& f : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(f));
        if (id >= 0)
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) ours.insert(family);
    }
}

// Registers the faces of the app's font folder that `later` picks out (or
// leaves out); the families they bring are added to `ours`.
//
// Each file is read by the font library to describe it. Taking those
// descriptions from an index kept beside the files instead was measured in
// the real window (bench_real_window, BM_StartUp, 31 December 2026, Xvfb,
// medians of 31 starts, load 10-12): 44.3 and 55.7 ms to the first paint
// with the index, 43.7 and 45.4 ms without it (bare window 31-33 ms), no
// gain a user sees, so the files are registered as they are.
void addFaces(bool later, QSet<QString>& ours) {
    const auto fonts = rt::AssetSource::standard()->filePath(QStringLiteral("brand/fonts"));
    if (!fonts) return;
    const QDir dir(*fonts);
    queryFaces(dir, faceFiles(dir, later), ours);
}

void installFirstFonts() {
    static bool done = false;
    if (done) return;
    done = true;
    // The app's own faces, kept as plain TrueType/OpenType so they are mapped,
    // not inflated. Only the families they bring are looked at: listing every
    // family would make Qt read every font of the system before the first frame.
    QSet<QString> ours;
    addFaces(false, ours);
    // The names the screens use, sent to our face of that name when we have
    // it, else to what systems commonly have. Qt consults a substitution only
    // for a family it does not know, so nothing is asked of the system here.
    auto substitute = [&](const QString& name, const QString& face, const QStringList& fallback) {
        if (ours.contains(name)) return;
        QFont::insertSubstitutions(name, ours.contains(face) ? QStringList{face} + fallback : fallback);
    };
    const QStringList iconFallback{QStringLiteral("Material Icons")};
    for (const char* icon : {"MaterialIcons", "MerIconsRegular", "MerIconsFill"})
        substitute(QString::fromLatin1(icon), QStringLiteral("MerIconsRegular"), iconFallback);
    const QStringList textFallback{QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans"),
                                   QStringLiteral("DejaVu Sans")};
    for (const char* text : {"IBMPlexSansArabic", "IBM Plex Sans Arabic"})
        substitute(QString::fromLatin1(text), QStringLiteral("IBM Plex Sans Arabic"), textFallback);
    substitute(QStringLiteral("Barlow"), QStringLiteral("Barlow"), textFallback);
}

}  // namespace renderer_fonts

void installFonts() {
    renderer_fonts::installFirstFonts();
    static bool done = false;
    if (done) return;
    done = true;
    QSet<QString> ours;
    renderer_fonts::addFaces(true, ours);
}

bool installOwnFonts() {
    const auto fonts = rt::AssetSource::standard()->filePath(QStringLiteral("brand/fonts"));
    const QString own = fonts ? QDir(*fonts).filePath(QStringLiteral("fonts.conf")) : QString();
    const bool apply = !own.isEmpty() && QFileInfo::exists(own) && !qEnvironmentVariableIsSet("FONTCONFIG_FILE") &&
                       !qEnvironmentVariableIsSet("FONTCONFIG_PATH") && !qEnvironmentVariableIsSet("FONTCONFIG_SYSROOT");
    if (apply) {
        // The configuration is named inside a root of its own folder: the
        // font library also reads every configuration the system offers (to
        // describe them), which it then finds none of.
        qputenv("FONTCONFIG_SYSROOT", QFile::encodeName(QFileInfo(own).absolutePath()));
        qputenv("FONTCONFIG_FILE", "/" + QFile::encodeName(QFileInfo(own).fileName()));
    }
    renderer_fonts::installFirstFonts();
    if (apply) {
        (void)QFontDatabase::families();  // the database is read now, with that configuration
        qunsetenv("FONTCONFIG_FILE");
        qunsetenv("FONTCONFIG_SYSROOT");
    }
    return apply;
}

bool warmNextFont() {
    installFonts();
    struct Face {
        const char* family;
        int weight;
        bool arabic;
    };
    // The weights the themes use; each is a file of its own.
    static constexpr Face kFaces[] = {
        {"IBM Plex Sans Arabic", 400, true}, {"Barlow", 400, false}, {"MerIconsRegular", 400, false},
        {"IBM Plex Sans Arabic", 700, true}, {"Barlow", 700, false}, {"IBM Plex Sans Arabic", 500, true},
        {"Barlow", 500, false},              {"IBM Plex Sans Arabic", 600, true}, {"Barlow", 600, false},
    };
    static std::size_t next = 0;
    if (next >= std::size(kFaces)) return false;
    const Face& face = kFaces[next++];
    QFont font(QString::fromLatin1(face.family));
    font.setWeight(QFont::Weight(face.weight));
    font.setPixelSize(15);
    const QString sample = face.family == std::string_view("MerIconsRegular") ? QString(QChar(0xe88a))
                           : face.arabic ? QStringLiteral("Mervane 2025 \u0645\u0631\u062d\u0628\u0627 \u0695\u06ce\u06af\u06d5")
                                         : QStringLiteral("Mervane 2025");
    QTextLayout layout(sample, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QImage glyphs(64, 24, QImage::Format_ARGB32_Premultiplied);
    glyphs.fill(Qt::transparent);
    QPainter p(&glyphs);
    layout.draw(&p, QPointF(0, 0));
    return next < std::size(kFaces);
}

}  // namespace tk::qt
