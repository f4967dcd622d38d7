// Views of the painting primitives: custom painters, repaint boundaries,
// shaped boxes and shaped press feedback.
#include "toolkit/paint/custom_paint.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/qt/view_adapter.h"
#include "toolkit/qt/views.h"
#include "toolkit/scopes.h"
#include "toolkit/theme.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace tk::qt {

namespace paint_views {

TextDirection directionOf(const Element& e) {
    const auto* d = e.read<Directionality>();
    return d ? d->textDirection : TextDirection::ltr;
}

// Draws a painter, keeping its picture while neither it nor the size changes
// (when asked to cache).
class PainterLayer {
public:
    void set(PainterPtr p, bool changed) {
        painter_ = std::move(p);
        if (changed) cache_ = QImage();
    }
    QString tooltipAt(QSize size, QPoint at) const {
        if (!painter_) return {};
        return painter_->tooltipAt(Size{double(size.width()), double(size.height())}, at.x(), at.y());
    }
    void paint(QPainter& q, QSize size, double dpr, TextDirection d, bool cache) {
        if (!painter_) return;
        if (!cache) {
            Canvas c(q, Size{double(size.width()), double(size.height())}, d);
            painter_->paint(c, c.size());
            return;
        }
        const QSize px(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
        if (cache_.isNull() || cache_.size() != px) {
            cache_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
            cache_.setDevicePixelRatio(dpr);
            cache_.fill(Qt::transparent);
            QPainter pp(&cache_);
            Canvas c(pp, Size{double(size.width()), double(size.height())}, d);
            painter_->paint(c, c.size());
        }
        drawPicture(q, QPointF(0, 0), cache_);
    }

private:
    PainterPtr painter_;
    QImage cache_;
};

// The transparent sheet over the child on which the foreground painter draws.
class ForegroundView : public QWidget {
public:
    explicit ForegroundView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    PainterLayer layer;
    TextDirection dir = TextDirection::ltr;
    bool cache = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter q(this);
        layer.paint(q, size(), devicePixelRatioF(), dir, cache);
    }
};

class PaintView : public QWidget {
public:
    PaintView() {
        auto* l = setQuietLayout(this, new QVBoxLayout());
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
    }
    PainterLayer back;
    ForegroundView* front = nullptr;
    TextDirection dir = TextDirection::ltr;
    bool cache = false;
    std::optional<double> w, h;
    QSize sizeHint() const override {
        QSize s = layout() && layout()->count() ? QWidget::sizeHint() : QSize(0, 0);
        if (w) s.setWidth(int(*w));
        if (h) s.setHeight(int(*h));
        return s;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter q(this);
        back.paint(q, size(), devicePixelRatioF(), dir, cache);
    }
    // The painter names the mark under the pointer; a view with a tooltip of
    // its own (written onto it from above) keeps that one.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
            auto* help = static_cast<QHelpEvent*>(e);
            const QString tip = back.tooltipAt(size(), help->pos());
            if (tip.isEmpty()) {
                QToolTip::hideText();
                e->ignore();
            } else {
                // Always plain text: a day or a name with "<b>" shows the angle brackets.
                QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal), this);
            }
            return true;
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (front) front->setGeometry(rect());
    }
};

class CustomPaintAdapter : public ViewAdapter {
public:
    QWidget* create(Element&, rt::Clock&) override { return new PaintView(); }
    void update(Element& e, QWidget* view, const std::vector<QWidget*>& children, bool childrenChanged) override {
        const auto& a = static_cast<const CustomPaint&>(e.widget()).args;
        auto* v = static_cast<PaintView*>(view);
        const bool cache = a.isComplex || e.findAncestorWidget<RepaintBoundary>() != nullptr;
        v->dir = directionOf(e);
        v->cache = cache;
        v->w = a.width;
        v->h = a.height;
        v->setMinimumSize(a.width ? int(*a.width) : 0, a.height ? int(*a.height) : 0);
        if (a.width) v->setFixedWidth(int(*a.width));
        if (a.height) v->setFixedHeight(int(*a.height));
        v->setSizePolicy(a.width ? QSizePolicy::Fixed : QSizePolicy::Preferred, a.height ? QSizePolicy::Fixed : QSizePolicy::Preferred);
        v->back.set(a.painter, true);
        // Tooltips drawn from the painter's marks take the page's colours.
        if (a.painter) applyScheme(nullptr, Theme::of(e).colorScheme);
        if (a.foregroundPainter && !v->front) {
            v->front = new ForegroundView(v);
            v->front->setGeometry(v->rect());
        }
        if (v->front) {
            v->front->dir = v->dir;
            v->front->cache = cache;
            v->front->layer.set(a.foregroundPainter, true);
            v->front->setVisible(bool(a.foregroundPainter));
        }
        if (childrenChanged) setChildViews(v, children);
        if (v->front) v->front->raise();
        v->updateGeometry();
        v->update();
        if (v->front) v->front->update();
    }
};

class BoundaryAdapter : public ViewAdapter {
public:
    bool reusable() const override { return true; }
    QWidget* create(Element&, rt::Clock&) override {
        auto* w = new QWidget();
        w->setAttribute(Qt::WA_NoSystemBackground);
        return w;
    }
    void update(Element&, QWidget* view, const std::vector<QWidget*>& children, bool childrenChanged) override {
        if (childrenChanged) setChildViews(view, children);
    }
};

QColor qc(Color c) { return QColor(c.red(), c.green(), c.blue(), c.alpha()); }

// What a box looks like at a size: the key of its kept picture.
struct BoxLook {
    ShapeBorder shape;
    std::optional<Color> color;
    Gradient gradient;
    std::vector<BoxShadow> shadows;
    bool border = false;  // the border is in the picture
    bool edgeOnly = false;  // the picture is the border alone
    OpenEdges open;
    QSize size;
    TextDirection dir = TextDirection::ltr;  // only where the look follows it
    double dpr = 1;
    bool operator==(const BoxLook&) const = default;
};

// The direction a box's picture is kept for: its own where its outline or
// its gradient follows the direction, else left to right, as the picture is
// the same in both (a language switch draws the cards' pictures again only
// where they turn).
TextDirection pictureDirection(const ShapeBorder& shape, const Gradient& gradient, TextDirection dir) {
    const bool corners = (shape.kind == ShapeBorder::Kind::rounded || shape.kind == ShapeBorder::Kind::bevelled) &&
                         (shape.radii.topStart != shape.radii.topEnd || shape.radii.bottomStart != shape.radii.bottomEnd);
    const auto placed = [](const Alignment& a) { return a.directional; };
    const bool runs = gradient.isSet() && (placed(gradient.begin) || placed(gradient.end) || placed(gradient.center) ||
                                           (gradient.focal && placed(*gradient.focal)));
    return corners || runs ? dir : TextDirection::ltr;
}

// Whether a box turned to the other direction is its own mirror image: all
// of it turns with the text (its corners and a gradient placed by start and
// end, or in the middle), and no shadow is cast sideways.
bool mirrorsWhenTurned(const BoxLook& look) {
    const auto turns = [](const Alignment& a) { return a.directional || a.x == 0; };
    const Gradient& g = look.gradient;
    if (g.isSet() && !(turns(g.begin) && turns(g.end) && turns(g.center) && (!g.focal || turns(*g.focal)))) return false;
    return std::all_of(look.shadows.begin(), look.shadows.end(), [](const BoxShadow& s) { return s.dx == 0; });
}

// The pictures of boxes, shared by the views of one look and size (a list's
// cards, painted on every scroll): the most recent last, within a bound on
// their pixels (a few screenfuls). A box that mirrors when turned is taken
// from its picture in the other direction, turned over: a language switch
// draws no card again (a card's picture, its blurred shadow and gradient,
// costs far more than the copy).
const QImage& boxPicture(const BoxLook& look, const std::function<void(QPainter&)>& paint) {
    struct Kept {
        BoxLook look;
        QImage picture;
    };
    static constexpr qint64 kPixels = 4'000'000;
    static std::vector<Kept> kept;
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->look == look) {
            if (std::next(it) != kept.end()) std::rotate(it, std::next(it), kept.end());
            return kept.back().picture;
        }
    QImage picture;
    if (mirrorsWhenTurned(look)) {
        BoxLook turned = look;
        turned.dir = look.dir == TextDirection::rtl ? TextDirection::ltr : TextDirection::rtl;
        for (const Kept& k : kept)
            if (k.look == turned) {
                picture = k.picture.mirrored(true, false);
                break;
            }
    }
    if (picture.isNull()) {
        picture = QImage(QSize(int(std::ceil(look.size.width() * look.dpr)), int(std::ceil(look.size.height() * look.dpr))),
                         QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(look.dpr);
        picture.fill(Qt::transparent);
        QPainter q(&picture);
        paint(q);
    }
    picture.setDevicePixelRatio(look.dpr);
    const auto pixels = [](const QImage& p) { return qint64(p.width()) * p.height(); };
    qint64 total = pixels(picture);
    for (const Kept& k : kept) total += pixels(k.picture);
    while (!kept.empty() && total > kPixels) {
        total -= pixels(kept.front().picture);
        kept.erase(kept.begin());
    }
    kept.push_back({look, std::move(picture)});
    return kept.back().picture;
}

// The border of a shaped box, drawn over its children: a child that fills the
// box (a ground, a pattern) would otherwise cover the border where it curves.
class ShapeEdgeView : public QWidget {
public:
    explicit ShapeEdgeView(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    ShapeBorder shape;
    OpenEdges open;
    TextDirection dir = TextDirection::ltr;
    bool keep = false;  // drawn from a kept picture, as the box's ground is

protected:
    void paintEvent(QPaintEvent*) override {
        if (!shape.side || shape.side->width <= 0) return;
        QPainter q(this);
        if (keep) {
            const BoxLook look{.shape = shape,
                               .border = true,
                               .edgeOnly = true,
                               .open = open,
                               .size = size(),
                               .dir = pictureDirection(shape, {}, dir),
                               .dpr = devicePixelRatioF()};
            drawPicture(q, QPointF(0, 0), boxPicture(look, [this](QPainter& p) { paintEdge(p); }));
            return;
        }
        paintEdge(q);
    }

private:
    void paintEdge(QPainter& q) {
        Canvas c(q, Size{double(width()), double(height())}, dir);
        const double half = shape.side->width / 2;
        const Path inner = shape.outerPath(shape.openBox(QRectF(rect()), open).adjusted(half, half, -half, -half), dir);
        c.drawPath(inner, Paint::stroke(shape.side->color, shape.side->width));
    }
};

// The region that cuts children to a shape of a size. Views of one shape and
// size (the cards and pictures of a list) share it: turning the outline into
// a region is costly, and a list makes many such views at once.
QRegion shapeMask(const ShapeBorder& shape, QSize size, TextDirection turned, OpenEdges open = {}) {
    const TextDirection dir = pictureDirection(shape, {}, turned);
    struct Made {
        ShapeBorder shape;
        QSize size;
        TextDirection dir;
        OpenEdges open;
        QRegion region;
    };
    static std::vector<Made> made;  // the most recent last
    for (auto it = made.begin(); it != made.end(); ++it)
        if (it->size == size && it->dir == dir && it->open == open && it->shape == shape) {
            if (std::next(it) != made.end()) std::rotate(it, std::next(it), made.end());
            return made.back().region;
        }
    const QRectF box(QPointF(0, 0), QSizeF(size));
    const Path p = shape.outerPath(shape.openBox(box, open), dir);
    QRegion region(p.qt().toFillPolygon().toPolygon());
    if (open.any()) region &= QRegion(QRect(QPoint(0, 0), size));
    if (made.size() >= 64) made.erase(made.begin());
    made.push_back({shape, size, dir, open, region});
    return region;
}

// The press feedback view, when `v` is one: its shape and the margins it
// holds its child in (the feedback itself is cut to that shape).
struct InkFrame {
    ShapeBorder shape;
    QMargins margins;
};
std::optional<InkFrame> inkFrameOf(const QWidget* v);

// Paints a shape (shadows, fill, gradient, border) and cuts children to it.
class ShapeView : public QWidget {
public:
    ShapedBoxArgs args;
    TextDirection dir = TextDirection::ltr;
    bool hasChildren = false;  // as the adapter gave them last
    ShapeEdgeView* edge = nullptr;

    void applyMask() {
        if (!args.clip || args.shape.kind == ShapeBorder::Kind::rectangle || holdsWithin()) {
            cut_.reset();
            clearMask();
            return;
        }
        // Child widgets are cut with a region; the outline itself is drawn smooth.
        if (cut_ && cut_->shape == args.shape && cut_->size == size() && cut_->dir == dir && cut_->open == args.open) return;
        cut_ = Cut{args.shape, size(), dir, args.open};
        setMask(shapeMask(args.shape, size(), dir, args.open));
    }
    // Cuts the children, and places the border, as what the box holds now
    // asks (after its children, its size or their margins changed).
    void judge() {
        applyMask();
        placeEdge();
    }
    // The border goes on a sheet over the children when they can reach it;
    // else the box draws it with its ground, one view fewer to paint.
    void placeEdge() {
        const bool wanted = hasChildren && args.shape.side && args.shape.side->width > 0 && !clearOfBorder();
        if (wanted && !edge) edge = new ShapeEdgeView(this);
        if (!edge) return;
        if (!wanted) {
            // The box draws the border again.
            if (!edge->isHidden()) {
                edge->hide();
                update();
            }
            return;
        }
        edge->shape = args.shape;
        edge->open = args.open;
        edge->dir = dir;
        edge->keep = keepsPictures();
        edge->setGeometry(rect());
        if (edge->isHidden()) {
            edge->show();
            update();
        }
        edge->raise();
        edge->update();
    }
    bool edgeShown() const { return edge && !edge->isHidden(); }
    // Whether all the box holds lies within its outline, so nothing needs
    // cutting: the children stay inside the padding and the border, and the
    // outline is convex, so the corners of that inner box decide. A cut box
    // makes the window weigh the shape's region against every view inside it
    // on every paint (a tag or a chip with its text well inside need not).
    bool holdsWithin() const { return cornersWithin(shapeMask(args.shape, size(), dir, args.open)); }
    // Whether all the box holds keeps inside its border's inner edge (the
    // outline of the box taken in by the border's width), so that nothing it
    // holds can be drawn over the border.
    bool clearOfBorder() const {
        const int b = int(std::ceil(args.shape.side->width));
        const QSize in = size() - QSize(2 * b, 2 * b);
        return in.isEmpty() || cornersWithin(shapeMask(args.shape, in, dir, args.open).translated(b, b));
    }
    // A gradient or a shadow (a card) is put down as a kept picture.
    bool keepsPictures() const { return args.gradient.isSet() || !args.shadows.empty(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter q(this);
        // A gradient or a shadow is put down as a picture shared by the boxes
        // of that look and size (a list's cards, painted on every scroll).
        if (keepsPictures()) {
            const BoxLook look{.shape = args.shape,
                               .color = args.color,
                               .gradient = args.gradient,
                               .shadows = args.shadows,
                               .border = !edgeShown(),
                               .open = args.open,
                               .size = size(),
                               .dir = pictureDirection(args.shape, args.gradient, dir),
                               .dpr = devicePixelRatioF()};
            drawPicture(q, QPointF(0, 0), boxPicture(look, [this](QPainter& p) { paintGround(p); }));
            return;
        }
        paintGround(q);
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        judge();
    }

private:
    // Whether the corner pixels of the box the children are laid out in lie
    // in `region` (the region cuts by pixels); true when there is no such box.
    bool cornersWithin(const QRegion& region) const {
        // The margins the children are laid out in (as the adapter gives them).
        const Insets p = args.padding.resolve(dir);
        const int b = args.shape.side ? int(std::ceil(args.shape.side->width)) : 0;
        const int top = args.open.top ? 0 : b, bottom = args.open.bottom ? 0 : b;
        QRect inner = rect().adjusted(int(p.left) + b, int(p.top) + top, -(int(p.right) + b), -(int(p.bottom) + bottom));
        if (inner.isEmpty()) return true;
        // A press feedback of this very shape over the whole box cuts its own
        // drawing to it: what it holds is looked at instead (a tappable card
        // whose content keeps clear of the round corners).
        QWidget* only = nullptr;
        int views = 0;
        for (QObject* o : children())
            if (o->isWidgetType() && o != edge) {
                ++views;
                only = static_cast<QWidget*>(o);
            }
        if (const auto ink = views == 1 ? inkFrameOf(only) : std::nullopt; ink && ink->shape == args.shape) {
            const QMargins& m = ink->margins;
            inner.adjust(m.left(), m.top(), -m.right(), -m.bottom());
            if (inner.isEmpty()) return true;
        }
        return region.contains(inner.topLeft()) && region.contains(inner.topRight()) && region.contains(inner.bottomLeft()) &&
               region.contains(inner.bottomRight());
    }
    void paintGround(QPainter& q) {
        Canvas c(q, Size{double(width()), double(height())}, dir);
        const Outline& o = outline();
        for (const auto& s : args.shadows) c.drawShadow(o.outer, s.color, s.blurSigma, s.dx, s.dy);
        if (args.color) c.drawPath(o.outer, Paint::fill(*args.color));
        if (args.gradient.isSet()) {
            Paint g;
            g.gradient = args.gradient;
            c.drawPath(o.outer, g);
        }
        if (args.shape.side && args.shape.side->width > 0 && !edgeShown())
            c.drawPath(o.inner, Paint::stroke(args.shape.side->color, args.shape.side->width));
    }
    // The outline and the border's path, made again only when the shape, the
    // size or the direction changes (a list's cards paint on every scroll).
    struct Outline {
        ShapeBorder shape;
        QSize size;
        TextDirection dir = TextDirection::ltr;
        OpenEdges open;
        Path outer, inner;
    };
    const Outline& outline() {
        if (outline_ && outline_->shape == args.shape && outline_->size == size() && outline_->dir == dir && outline_->open == args.open)
            return *outline_;
        const QRectF box = args.shape.openBox(QRectF(rect()), args.open);
        Outline o{.shape = args.shape, .size = size(), .dir = dir, .open = args.open, .outer = args.shape.outerPath(box, dir), .inner = Path()};
        if (args.shape.side && args.shape.side->width > 0) {
            const double half = args.shape.side->width / 2;
            o.inner = args.shape.outerPath(box.adjusted(half, half, -half, -half), dir);
        }
        outline_ = std::move(o);
        return *outline_;
    }
    std::optional<Outline> outline_;
    // What the children are cut to now.
    struct Cut {
        ShapeBorder shape;
        QSize size;
        TextDirection dir;
        OpenEdges open;
    };
    std::optional<Cut> cut_;
};

class ShapedBoxAdapter : public ViewAdapter {
public:
    bool reusable() const override { return true; }
    QWidget* create(Element&, rt::Clock&) override { return new ShapeView(); }
    void update(Element& e, QWidget* view, const std::vector<QWidget*>& children, bool) override {
        auto* v = static_cast<ShapeView*>(view);
        v->args = static_cast<const ShapedBox&>(e.widget()).args;
        v->dir = directionOf(e);
        v->setLayoutDirection(v->dir == TextDirection::rtl ? Qt::RightToLeft : Qt::LeftToRight);
        const Insets p = v->args.padding.resolve(v->dir);
        // No border at an open edge, and no room kept for one.
        const int b = v->args.shape.side ? int(std::ceil(v->args.shape.side->width)) : 0;
        const int top = v->args.open.top ? 0 : b, bottom = v->args.open.bottom ? 0 : b;
        setChildViews(v, children, QMargins(int(p.left) + b, int(p.top) + top, int(p.right) + b, int(p.bottom) + bottom));
        v->hasChildren = std::any_of(children.begin(), children.end(), [](QWidget* c) { return c != nullptr; });
        v->judge();
        v->update();
    }
};

// Press feedback: a highlight or a ripple from the press point, clipped to the shape.
class InkView : public QWidget, public ElementLink {
public:
    InkView(rt::Clock& clock) : clock_(clock) {}
    // A press in progress belongs to the element it began on.
    void unlink() override {
        ElementLink::unlink();
        pressed_ = false;
        tick_.cancel();
        update();
    }
    ShapeBorder shape;
    PressFeedback feedback = PressFeedback::ripple;
    QColor splash;
    TextDirection dir = TextDirection::ltr;
    QMargins margins;  // the child's, from the padding

protected:
    void paintEvent(QPaintEvent*) override {
        if (!pressed_ || feedback == PressFeedback::none) return;
        QPainter q(this);
        Canvas c(q, Size{double(width()), double(height())}, dir);
        c.save();
        c.clipPath(shape.outerPath(QRectF(rect()), dir));
        const Color col(splash.rgba());
        if (feedback == PressFeedback::highlight) {
            c.fill(col);
        } else {
            const double full = std::hypot(width(), height());
            const double t = std::min(1.0, double((clock_.now() - start_).count()) / 225000.0);
            c.drawCircle(origin_.x(), origin_.y(), full * (0.2 + 0.8 * t), Paint::fill(col));
        }
        c.restore();
    }
    // A shape without a tap handler shows no press and lets the click
    // through to what lies under it (a tap area round it, say).
    void mousePressEvent(QMouseEvent* e) override {
        if (!element() || e->button() != Qt::LeftButton || !taps()) {
            e->ignore();
            return;
        }
        pressed_ = true;
        origin_ = e->position();
        start_ = clock_.now();
        tick_ = rt::Timer(clock_, rt::Micros{16667}, [this] { update(); }, true);
        update();
    }
    // Taken by Tab when it has a tap; Enter or Space taps it.
    void keyPressEvent(QKeyEvent* e) override {
        const int k = e->key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && e->modifiers() == Qt::NoModifier && element()) {
            const auto& w = static_cast<const ShapedInk&>(element()->widget());
            if (w.args.onTap) {
                w.args.onTap();
                e->accept();
                return;
            }
        }
        QWidget::keyPressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!pressed_) {
            e->ignore();
            return;
        }
        pressed_ = false;
        tick_.cancel();
        update();
        if (!element() || !rect().contains(e->position().toPoint())) return;
        const auto& w = static_cast<const ShapedInk&>(element()->widget());
        if (w.args.onTap) w.args.onTap();
    }

private:
    bool taps() const { return static_cast<const ShapedInk&>(element()->widget()).args.onTap != nullptr; }
    rt::Clock& clock_;
    rt::Timer tick_;
    bool pressed_ = false;
    QPointF origin_;
    rt::Instant start_;
};

std::optional<InkFrame> inkFrameOf(const QWidget* v) {
    const auto* ink = dynamic_cast<const InkView*>(v);
    if (!ink) return std::nullopt;
    return InkFrame{ink->shape, ink->margins};
}

class InkAdapter : public ViewAdapter {
public:
    bool reusable() const override { return true; }
    QWidget* create(Element& e, rt::Clock& clock) override {
        auto* v = new InkView(clock);
        v->link(e);
        return v;
    }
    void update(Element& e, QWidget* view, const std::vector<QWidget*>& children, bool childrenChanged) override {
        auto* v = static_cast<InkView*>(view);
        const auto& w = static_cast<const ShapedInk&>(e.widget());
        const TextDirection dir = directionOf(e);
        const Insets p = w.args.padding.resolve(dir);
        const QMargins margins(int(p.left), int(p.top), int(p.right), int(p.bottom));
        const bool framed = !(v->shape == w.args.shape) || margins != v->margins;
        v->shape = w.args.shape;
        v->margins = margins;
        v->feedback = w.args.feedback;
        v->splash = qc(w.splash(e));
        v->dir = dir;
        v->setCursor(w.args.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
        v->setFocusPolicy(w.args.onTap ? Qt::TabFocus : Qt::NoFocus);
        if (childrenChanged || framed) setChildViews(v, children, margins);
        // A shaped box round it may cut less or more with the new margins,
        // and its border be reached or not.
        if (framed)
            if (auto* box = dynamic_cast<ShapeView*>(v->parentWidget())) box->judge();
        // The feedback is drawn over the children: they let it through.
        for (QWidget* c : children)
            if (c) c->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    void dropped(QWidget* view) override { static_cast<InkView*>(view)->unlink(); }
};

[[maybe_unused]] const bool registered = [] {
    registerView<CustomPaint, CustomPaintAdapter>();
    registerView<RepaintBoundary, BoundaryAdapter>();
    registerView<ShapedBox, ShapedBoxAdapter>();
    registerView<ShapedInk, InkAdapter>();
    return true;
}();

}  // namespace paint_views

}  // namespace tk::qt
