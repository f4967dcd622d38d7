// Views of the input primitives: drags, the wheel, keys, size reports and
// fitted text.
#include "toolkit/controls/input.h"
#include "toolkit/controls/wheel.h"
#include "toolkit/qt/view_adapter.h"
#include "toolkit/qt/views.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWheelEvent>

namespace tk::qt {

namespace input_views {

// Turns Qt mouse, wheel, key and resize events into calls of the callbacks held by widgets, and
// draws text shrunk to its width. The event views keep a link to their element and look up its
// current arguments when an event arrives, so a rebuilt widget's callbacks apply without being
// copied into the view. Their adapters make that link in create and cut it in dropped, after which
// the handlers find no element and call nothing. The fitted text view has no link; its adapter
// writes the values into it.
class DragView : public QWidget, public ElementLink {
public:

protected:
    const DragDetectorArgs* args() const {
        // Null once the view is unlinked, so handlers test it before use.
        return element() ? &static_cast<const DragDetector&>(element()->widget()).args : nullptr;
    }
    DragDetails details(QPointF p) const {
        // The third and fourth values are the movement since last_, so this must run before last_
        // is overwritten. From (10, 10) to (14, 9) they are 4 and -1.
        return {p.x(), p.y(), p.x() - last_.x(), p.y() - last_.y(), double(width()), double(height())};
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !args()) return;
        pressed_ = true;
        moved_ = false;
        // Both points are set before onStart is called, so the first report carries no movement.
        last_ = press_ = e->position();
        if (args()->onStart) args()->onStart(details(e->position()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!pressed_ || !args()) return;
        // The distance is |dx| + |dy| from the press: (2, 1) gives 3 and can still be a tap, (2,
        // 2) gives 4 and cannot. The flag stays set even if the pointer returns to where it
        // started.
        if ((e->position() - press_).manhattanLength() > 3) moved_ = true;
        const DragDetails d = details(e->position());
        last_ = e->position();
        if (args()->onUpdate) args()->onUpdate(d);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!pressed_) return;
        // Cleared before the element is checked, so a press whose element has gone does not leave
        // the view dragging.
        pressed_ = false;
        if (!args()) return;
        const DragDetails d = details(e->position());
        if (args()->onEnd) args()->onEnd(d);
        // A plain click therefore calls onStart, onEnd and onTap, in that order.
        if (!moved_ && args()->onTap) args()->onTap();
    }

private:
    bool pressed_ = false, moved_ = false;
    QPointF press_, last_;
};

class DragAdapter : public ViewAdapter {
public:
    QWidget* create(Element& e, rt::Clock&) override {
        auto* v = new DragView();
        v->link(e);
        return v;
    }
    void update(Element&, QWidget* view, const std::vector<QWidget*>& children, bool changed) override {
        if (changed) setChildViews(view, children);
    }
    // The view can outlive its element for a while; unlinking keeps late events from reaching an
    // element that is gone.
    void dropped(QWidget* v) override { static_cast<DragView*>(v)->unlink(); }
};

// Hands a vertical wheel turn to its area; one the area does not take is
// ignored, so Qt passes it on to the parent views (the enclosing scroll area).
class WheelView : public QWidget, public ElementLink {
protected:
    void wheelEvent(QWheelEvent* e) override {
        const QPoint turn = e->angleDelta();
        // A purely horizontal turn has y of 0 and is left to the parents.
        if (element() && turn.y() != 0) {
            const auto& a = static_cast<const WheelDetector&>(element()->widget()).args;
            const QPointF p = e->position();
            // Qt reports 120 for one notch of a common wheel, so 240 becomes 2.0 and a fine
            // touchpad step of 30 becomes 0.25. The sign is kept.
            if (a.onWheel && a.onWheel(WheelDetails{p.x(), p.y(), turn.y() / 120.0, double(width()), double(height())})) {
                e->accept();
                return;
            }
        }
        e->ignore();
    }
};

class WheelAdapter : public ViewAdapter {
public:
    bool reusable() const override { return true; }
    QWidget* create(Element& e, rt::Clock&) override {
        auto* v = new WheelView();
        v->link(e);
        return v;
    }
    void update(Element&, QWidget* view, const std::vector<QWidget*>& children, bool changed) override {
        if (changed) setChildViews(view, children);
    }
    void dropped(QWidget* v) override { static_cast<WheelView*>(v)->unlink(); }
};

class KeyView : public QWidget, public ElementLink {
public:
    KeyView() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (element()) {
            const auto& a = static_cast<const KeyHandler&>(element()->widget()).args;
            if (a.onKey && a.onKey(e->key())) {
                e->accept();
                return;
            }
        }
        // The base class ignores a key it has no use for, which lets Qt offer it to the parent
        // view.
        QWidget::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // A press that a child ignored arrives here too, so clicking on content that takes no
        // focus itself still focuses this view.
        setFocus(Qt::MouseFocusReason);
        QWidget::mousePressEvent(e);
    }
    // The focus is marked by the host's focus ring: taking or losing it draws
    // nothing here. (Drawn again, the view round a page that takes the focus
    // on a click, a pull to refresh, was all of the page.)
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}
};

class KeyAdapter : public ViewAdapter {
public:
    QWidget* create(Element& e, rt::Clock&) override {
        auto* v = new KeyView();
        v->link(e);
        // Done only on creation, so later updates do not pull the focus back from where the user
        // moved it.
        if (static_cast<const KeyHandler&>(e.widget()).args.autofocus) v->setFocus();
        return v;
    }
    void update(Element& e, QWidget* view, const std::vector<QWidget*>& children, bool changed) override {
        if (changed) setChildViews(view, children, QMargins(0, 0, 0, 0));
        // ClickFocus leaves the view out of the Tab order but still lets a click focus it;
        // StrongFocus allows both.
        const Qt::FocusPolicy policy = static_cast<const KeyHandler&>(e.widget()).args.skipTraversal ? Qt::ClickFocus : Qt::StrongFocus;
        if (view->focusPolicy() != policy) view->setFocusPolicy(policy);
    }
    void dropped(QWidget* v) override { static_cast<KeyView*>(v)->unlink(); }
};

class SizeView : public QWidget, public ElementLink {
public:

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        // A layout may still resize the view after it was unlinked.
        if (!element()) return;
        const auto& a = static_cast<const SizeReporter&>(element()->widget()).args;
        if (a.onSize) a.onSize(width(), height());
    }
};

class SizeAdapter : public ViewAdapter {
public:
    bool reusable() const override { return true; }
    // A kept view may keep its size, and then sees no resize: the new element
    // hears the size it has now (a resize tells it again when it changes).
    void adopt(Element& e, QWidget* view) override {
        // A view with no area has not been given a usable size yet; its first resize will report
        // one.
        if (view->width() <= 0 || view->height() <= 0) return;
        const auto& a = static_cast<const SizeReporter&>(e.widget()).args;
        if (a.onSize) a.onSize(view->width(), view->height());
    }
    QWidget* create(Element& e, rt::Clock&) override {
        auto* v = new SizeView();
        v->link(e);
        // It takes the width it is offered, whatever its content asks for, so
        // that what it reports is the space there is (the content is then
        // built again for that width).
        v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return v;
    }
    void update(Element&, QWidget* view, const std::vector<QWidget*>& children, bool changed) override {
        if (changed) setChildViews(view, children);
        // Keeps the layout from forcing its content's minimum size on the view, which would stop
        // it from becoming narrower than the content. The view must have its layout by this point.
        view->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    }
    void dropped(QWidget* v) override { static_cast<SizeView*>(v)->unlink(); }
};

// One line that shrinks its font until it fits.
class FittedTextView : public QWidget {
public:
    // These fields are set from outside and trigger nothing by themselves: whoever changes them
    // must also call updateGeometry and update.
    QString text;
    QFont font;
    QColor color;
    Qt::Alignment align = Qt::AlignLeft;
    QSize sizeHint() const override {
        QFontMetricsF m(font);
        // Rounded up with a pixel to spare, so a view at its hinted width does not shrink the
        // text: an advance of 80.3 asks for 82.
        return QSize(int(std::ceil(m.horizontalAdvance(text))) + 1, int(std::ceil(m.height())));
    }
    // A minimum width of 0 lets a layout squeeze the view below the text's width, which is when
    // the shrinking in paintEvent comes in.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = font;
        QFontMetricsF m(f);
        const double w = m.horizontalAdvance(text);
        if (w > width() && w > 0) {
            // A 16 pixel font whose text is 160 wide in a view of 100 gets a scale of 0.625 and so
            // 10 pixels. The scale stops at 0.1 and the size at 1 pixel, so in a very narrow view
            // the text can still be cut off.
            const double scale = std::max(0.1, double(width()) / w);
            f.setPixelSize(std::max(1, int(std::floor(f.pixelSize() * scale))));
        }
        p.setFont(f);
        p.setPen(color);
        p.drawText(rect(), int(align | Qt::AlignVCenter), text);
    }
};

class FittedTextAdapter : public ViewAdapter {
public:
    bool reusable() const override { return true; }
    QWidget* create(Element&, rt::Clock&) override { return new FittedTextView(); }
    void update(Element& e, QWidget* view, const std::vector<QWidget*>&, bool) override {
        const auto& t = static_cast<const FittedText&>(e.widget());
        const Text::Resolved r = t.resolve(e);
        auto* v = static_cast<FittedTextView*>(view);
        v->text = t.data;
        v->font = fontFor(r.style, r.textScale);
        v->color = toQColor(r.style.color.value_or(colors::black));
        // AlignAbsolute stops Qt from swapping left and right in a right-to-left view. Justified
        // text falls back to left, like the other unlisted values.
        v->align = Qt::AlignAbsolute | (r.align == TextAlign::right ? Qt::AlignRight : r.align == TextAlign::center ? Qt::AlignHCenter : Qt::AlignLeft);
        // The painter takes its direction from the view, which sets the base order of
        // mixed-direction text.
        v->setLayoutDirection(r.direction == TextDirection::rtl ? Qt::RightToLeft : Qt::LeftToRight);
        if (v->accessibleName() != t.data) v->setAccessibleName(t.data);
        // The size hint depends on the text and font just written, so the parent layout has to ask
        // for it again; update alone would only repaint.
        v->updateGeometry();
        v->update();
    }
};

// The lambda runs while the constant is initialised, so the five widget types are registered at
// load time without an explicit call.
[[maybe_unused]] const bool registered = [] {
    registerView<DragDetector, DragAdapter>();
    registerView<WheelDetector, WheelAdapter>();
    registerView<KeyHandler, KeyAdapter>();
    registerView<SizeReporter, SizeAdapter>();
    registerView<FittedText, FittedTextAdapter>();
    return true;
}();

}  // namespace input_views

}  // namespace tk::qt
