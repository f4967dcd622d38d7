// Buttons, switches, check boxes, radio buttons and progress.
#include "toolkit/qt/render_node.h"

#include <QTextDocument>

#include <QCheckBox>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>

namespace tk::qt::renderer_impl {

namespace controls_focus {
// A control that takes the focus, or one whose tile takes it instead.
void setFocusable(QWidget* v, bool focusable) {
    // StrongFocus takes the focus by click as well as by Tab, while NoFocus refuses both. A
    // control built with focusable false therefore still answers the mouse but is no stop of its
    // own for the keyboard.
    const Qt::FocusPolicy policy = focusable ? Qt::StrongFocus : Qt::NoFocus;
    if (v->focusPolicy() != policy) v->setFocusPolicy(policy);
}
}  // namespace controls_focus
using controls_focus::setFocusable;

// Turns a RawButton into a ButtonView that may be handed from one element to another. For that
// reason the click handler captures only the view and asks it for its element at the moment of the
// click, so a rebuilt widget's new onPressed is used without connecting again.
class ButtonAdapter : public Adapter {
public:
    bool reusable(const Element&) const override { return true; }
    bool namesView() const override { return true; }
    QWidget* create(Renderer&, Element& e) override {
        auto* b = new ButtonView();
        b->setAttribute(Qt::WA_Hover);
        b->link(e);
        QObject::connect(b, &QAbstractButton::clicked, b, [b] {
            // A view that is linked to no element ignores the click.
            if (!b->element()) return;
            const auto& w = static_cast<const RawButton&>(b->element()->widget());
            if (w.args.onPressed) w.args.onPressed();
        });
        return b;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& a = static_cast<const RawButton&>(e.widget()).args;
        auto* b = static_cast<ButtonView*>(n.view.data());
        b->setLayoutDirection(qtDir(dirOf(e)));
        // Start and end padding become left and right only once the reading direction is known.
        // The casts below cut fractions off, so a padding of 7.5 gives a margin of 7.
        const Insets p = a.padding.resolve(dirOf(e));
        b->setLook(toQColor(a.background), toQColor(a.foreground), a.side, a.radius, QSize(int(a.minWidth), int(a.minHeight)),
                   QMargins(int(p.left), int(p.top), int(p.right), int(p.bottom)));
        b->setEnabled(static_cast<const RawButton&>(e.widget()).enabled());
        // Qt guesses whether a tooltip is rich text. Converting it from plain text escapes the
        // markup, so a tooltip such as "<b>" is shown as typed, and WhiteSpaceNormal lets a long
        // one wrap.
        b->setToolTip(a.tooltip.isEmpty() ? QString() : Qt::convertFromPlainText(a.tooltip, Qt::WhiteSpaceNormal));
        if (!a.tooltip.isEmpty()) applyScheme(nullptr, Theme::of(e).colorScheme);
        // Screen readers get the plain tooltip, not the escaped form made for display above.
        if (b->accessibleName() != a.tooltip) b->setAccessibleName(a.tooltip);
        // Only the first child is shown; passing null clears the view of a child it had before.
        b->setChildView(n.children.empty() ? nullptr : n.children.front().view);
    }
};

// The switch is controlled: a click only reports the value wanted, and the view moves when a
// rebuild brings that value back through update().
class SwitchAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        auto* s = new SwitchView();
        // The handler keeps a reference it resolves at each click instead of an Element pointer,
        // so a click that comes when the element can no longer be found does nothing.
        ContextRef ref = e.ref();
        // A checkable button flips itself before it emits clicked. With value false, a click has
        // already checked the view; it is set back to false and onChanged receives true. Setting
        // it back emits toggled, not clicked, so this handler does not run again.
        QObject::connect(s, &QAbstractButton::clicked, s, [s, ref] {
            Element* el = elementOf(ref);
            if (!el) return;
            const auto& w = static_cast<const Switch&>(el->widget());
            s->setChecked(w.args.value);  // the widget's value rules until it changes
            if (w.args.onChanged) w.args.onChanged(!w.args.value);
        });
        return s;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& w = static_cast<const Switch&>(e.widget());
        const auto& cs = Theme::of(e).colorScheme;
        auto* s = static_cast<SwitchView*>(n.view.data());
        s->setLayoutDirection(qtDir(dirOf(e)));
        s->setColors(toQColor(w.args.activeColor.value_or(cs.primary)), toQColor(cs.surfaceContainerHighest),
                     toQColor(cs.outline), toQColor(cs.outline));
        s->setChecked(w.args.value);
        // A switch without an onChanged handler is shown disabled; there is no separate flag for
        // it.
        s->setEnabled(bool(w.args.onChanged));
        setFocusable(s, w.args.focusable);
    }
};

// A check box drawn in the theme's own colours: a square outlined in the
// muted text colour, or filled with the active colour under a check mark (a
// dash when mixed) in the colour drawn on it, so it shows on a dark card as
// on a light one. The whole view takes the click.
class CheckboxView : public QCheckBox {
public:
    void setColours(const QColor& box, const QColor& active, const QColor& mark) {
        // Every update of the element passes the colours again, so equal ones return early and
        // cost no repaint.
        if (box == box_ && active == active_ && mark == mark_) return;
        box_ = box;
        active_ = active;
        mark_ = mark;
        update();
    }
    QSize sizeHint() const override { return QSize(28, 28); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // QCheckBox itself accepts clicks only on the style's indicator and label, which need not
    // match the box painted here.
    bool hitButton(const QPoint& at) const override { return rect().contains(at); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) p.setOpacity(0.38);
        // The centre is taken in floating point because QRect::center() rounds to whole pixels. In
        // a 28 x 28 view it is (14, 14), so the 18-pixel box runs from 5 to 23 both ways.
        const QRectF box(QRectF(rect()).center() - QPointF(9, 9), QSizeF(18, 18));
        const Qt::CheckState state = checkState();
        if (state == Qt::Unchecked) {
            p.setPen(QPen(box_, 2));
            p.setBrush(Qt::NoBrush);
            // A 2-pixel pen reaches one pixel to either side of its path. Moving the path in by
            // one keeps the outline's outer edge on the 18-pixel box, the same size as the filled
            // form.
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(active_);
        p.drawRoundedRect(box, 2, 2);
        p.setPen(QPen(mark_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QPointF o = box.topLeft();
        if (state == Qt::PartiallyChecked) {
            p.drawLine(o + QPointF(4.5, 9), o + QPointF(13.5, 9));
            return;
        }
        QPainterPath tick;
        tick.moveTo(o + QPointF(4, 9.5));
        tick.lineTo(o + QPointF(7.5, 13));
        tick.lineTo(o + QPointF(14, 5.5));
        p.drawPath(tick);
    }

private:
    QColor box_ = Qt::gray, active_ = Qt::blue, mark_ = Qt::white;
};

class CheckboxAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        auto* c = new CheckboxView();
        ContextRef ref = e.ref();
        QObject::connect(c, &QAbstractButton::clicked, c, [c, ref] {
            Element* el = elementOf(ref);
            if (!el) return;
            const auto& w = static_cast<const Checkbox&>(el->widget());
            // Qt has already stepped the box through its own cycle of states, so the widget's
            // value is put back first. The value reported comes from nextValue(), not from what
            // the view shows.
            display(c, w);
            if (w.args.onChanged) w.args.onChanged(w.nextValue());
        });
        return c;
    }
    // Shared by the click handler and update(). An empty value shows as mixed, true as checked and
    // false as unchecked; the value is read only after it is known to be there.
    static void display(QCheckBox* c, const Checkbox& w) {
        c->setTristate(w.args.tristate);
        c->setCheckState(!w.args.value ? Qt::PartiallyChecked : *w.args.value ? Qt::Checked : Qt::Unchecked);
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& w = static_cast<const Checkbox&>(e.widget());
        auto* c = static_cast<CheckboxView*>(n.view.data());
        display(c, w);
        c->setEnabled(bool(w.args.onChanged));
        setFocusable(c, w.args.focusable);
        const ColorScheme& cs = Theme::of(e).colorScheme;
        applyScheme(c, cs);
        c->setColours(toQColor(cs.onSurfaceVariant), toQColor(w.args.activeColor.value_or(cs.primary)), toQColor(cs.onPrimary));
    }
};

// A radio drawn in the theme's own colours: a ring in the muted text colour
// (the active colour when selected) around a dot when selected, over what is
// behind it, so it shows on a dark card as on a light one.
class RadioView : public QRadioButton {
public:
    void setColours(const QColor& ring, const QColor& active) {
        if (ring == ring_ && active == active_) return;
        ring_ = ring;
        active_ = active;
        update();
    }
    QSize sizeHint() const override { return QSize(28, 28); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) p.setOpacity(0.38);
        const QPointF c = QRectF(rect()).center();
        const bool on = isChecked();
        p.setPen(QPen(on ? active_ : ring_, 2));
        p.setBrush(Qt::NoBrush);
        // With the 2-pixel pen the ring covers radii 8 to 10. The dot below has radius 5, which
        // leaves a gap of 3 and keeps the whole drawing, 20 across, inside the 28-pixel hint.
        p.drawEllipse(c, 9, 9);
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(active_);
            p.drawEllipse(c, 5, 5);
        }
        // The focus is marked by the host's ring, for the keyboard's only.
    }

private:
    QColor ring_ = Qt::gray, active_ = Qt::blue;
};

class RadioAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        auto* r = new RadioView();
        // Qt would otherwise group radio buttons under the same parent, uncheck the others by
        // itself and refuse setChecked(false) on the checked one. Here the selection comes from
        // the widgets alone, and both setChecked calls below must be able to clear it.
        r->setAutoExclusive(false);
        ContextRef ref = e.ref();
        QObject::connect(r, &QAbstractButton::clicked, r, [r, ref] {
            Element* el = elementOf(ref);
            if (!el) return;
            const auto& w = static_cast<const RawRadio&>(el->widget());
            // Without a group, a click on a selected radio unchecks it, so the widget's state is
            // restored. onSelect runs for such a click too, and its receiver must cope with a
            // choice that is already made.
            r->setChecked(w.args.selected);
            if (w.args.onSelect) w.args.onSelect();
        });
        return r;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& w = static_cast<const RawRadio&>(e.widget());
        auto* r = static_cast<RadioView*>(n.view.data());
        r->setChecked(w.args.selected);
        r->setEnabled(bool(w.args.onSelect));
        setFocusable(r, w.args.focusable);
        const ColorScheme& cs = Theme::of(e).colorScheme;
        applyScheme(r, cs);
        r->setColours(toQColor(cs.onSurfaceVariant), toQColor(w.args.activeColor.value_or(cs.primary)));
    }
};

// One adapter serves both progress widgets. circular_ decides the type the widget is cast to,
// unchecked, so it must agree with the type the adapter is registered under in addControlAdapters.
class ProgressAdapter : public Adapter {
public:
    explicit ProgressAdapter(bool circular) : circular_(circular) {}
    bool reusable(const Element&) const override { return true; }
    bool namesView() const override { return true; }
    QWidget* create(Renderer& r, Element&) override { return new ProgressView(circular_, r.clock()); }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const ProgressArgs& a = circular_ ? static_cast<const CircularProgressIndicator&>(e.widget()).args
                                          : static_cast<const LinearProgressIndicator&>(e.widget()).args;
        const auto& cs = Theme::of(e).colorScheme;
        auto* p = static_cast<ProgressView*>(n.view.data());
        p->setLayoutDirection(qtDir(dirOf(e)));
        // Either the surrounding MediaQuery or the program-wide Motion setting is enough to hold
        // the indicator still.
        const bool still = MediaQuery::of(e).disableAnimations || Motion::reduced();
        p->setProgress(a.value, toQColor(a.color.value_or(cs.primary)), toQColor(a.trackColor.value_or(cs.surfaceContainerHighest)),
                       a.strokeWidth, a.size.value_or(36), still);
        if (p->accessibleName() != a.semanticsLabel) p->setAccessibleName(a.semanticsLabel);
    }
private:
    bool circular_;
};

// In place of a widget whose build failed: its message on a red box.
class ErrorBoxAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override {
        auto* box = new BoxView();
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(8, 8, 8, 8);
        // The text view must stay the layout's first item: update() finds it by that position and
        // casts it without a check.
        l->addWidget(new TextView());
        return box;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& w = static_cast<const ErrorBox&>(e.widget());
        auto* box = static_cast<BoxView*>(n.view.data());
        // The colours, the font size and the text scale of 1.0 are fixed here instead of being
        // looked up in the theme, so the box looks the same under a light or a dark one.
        box->setDecoration({.color = Color(0xFFB00020)});
        auto* text = static_cast<TextView*>(box->layout()->itemAt(0)->widget());
        text->setContent(w.text(), fontFor(TextStyle{.fontSize = 14, .fontWeight = 400}, 1.0), Qt::white,
                         Qt::AlignLeft | Qt::AlignTop, qtDir(dirOf(e)), 0, false, true, 1.4);
        text->show();
    }
};

// Fills the table, which owns the adapters, with one entry for each exact widget type. The
// adapters cast their element's widget and view without checks, so a type paired with the wrong
// adapter would be undefined behaviour rather than a reported error. Registering a type again
// replaces and deletes its earlier adapter.
void addControlAdapters(AdapterTable& t) {
    t[std::type_index(typeid(ErrorBox))].reset(new ErrorBoxAdapter);
    t[std::type_index(typeid(RawButton))].reset(new ButtonAdapter);
    t[std::type_index(typeid(Switch))].reset(new SwitchAdapter);
    t[std::type_index(typeid(Checkbox))].reset(new CheckboxAdapter);
    t[std::type_index(typeid(RawRadio))].reset(new RadioAdapter);
    t[std::type_index(typeid(CircularProgressIndicator))].reset(new ProgressAdapter(true));
    t[std::type_index(typeid(LinearProgressIndicator))].reset(new ProgressAdapter(false));
}

}  // namespace tk::qt::renderer_impl
