#include "toolkit/qt/renderer.h"

#include "toolkit/qt/view_adapter.h"
#include "toolkit/qt/views.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <typeindex>

namespace tk::qt {

namespace renderer_impl {

// What a child element shows and which primitive gave it (a Flexible or a
// Positioned hands its child's view up with its own layout wishes).
struct Child {
    QWidget* view = nullptr;
    const Element* from = nullptr;
};

struct Node {
    QPointer<QWidget> view;
    bool owned = true;
    std::vector<Child> children;
    std::shared_ptr<void> extra;  // listeners and the like, released with the node
};

class Adapter;

}  // namespace renderer_impl

class Renderer {
public:
    Renderer(Host& host, rt::Clock& clock);
    ~Renderer();
    // Patches the views of everything that changed; the root's view.
    QWidget* sync(Element* root);
    void dropped(Element* e);
    QWidget* viewOf(const Element* e) const {
        auto it = nodes_.find(e);
        return it == nodes_.end() ? nullptr : it->second.view.data();
    }
    rt::Clock& clock() { return clock_; }
    Host& host() { return host_; }

private:
    QWidget* syncElement(Element* e);
    QWidget* cachedView(Element* e);
    renderer_impl::Adapter& adapterFor(const Widget& w);

    Host& host_;
    rt::Clock& clock_;
    std::unordered_map<const Element*, renderer_impl::Node> nodes_;
    std::unordered_map<std::type_index, std::unique_ptr<renderer_impl::Adapter>> adapters_;
    std::unique_ptr<renderer_impl::Adapter> fallback_;
};

namespace renderer_impl {

// Creates and patches the view of one kind of primitive.
class Adapter {
public:
    virtual ~Adapter() = default;
    // A pass-through adapter shows its only child's view (Flexible, Positioned, Semantics, ...).
    virtual bool passThrough() const { return false; }
    virtual QWidget* create(Renderer& r, Element& e) = 0;
    virtual void update(Renderer& r, Element& e, Node& n, bool childrenChanged) = 0;
};

Qt::LayoutDirection qtDir(TextDirection d) { return d == TextDirection::rtl ? Qt::RightToLeft : Qt::LeftToRight; }

TextDirection dirOf(const Element& e) {
    if (auto* re = dynamic_cast<const RenderElement*>(&e)) return re->textDirection();
    const auto* d = e.read<Directionality>();
    return d ? d->textDirection : TextDirection::ltr;
}

const RenderElement& asRender(const Element& e) { return static_cast<const RenderElement&>(e); }

// A plain container whose layout holds the children one above the other.
QWidget* newContainer() {
    auto* w = new QWidget();
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return w;
}

// Puts `views` into a box layout in order, keeping the widgets themselves.
void fillBox(QBoxLayout* l, const std::vector<QWidget*>& views, Qt::Alignment align = {}) {
    while (QLayoutItem* it = l->takeAt(0)) delete it;
    for (QWidget* v : views) {
        if (!v) continue;
        l->addWidget(v, 0, align);
        revealView(v);
    }
}

std::vector<QWidget*> viewsOf(const Node& n) {
    std::vector<QWidget*> out;
    for (const auto& c : n.children)
        if (c.view) out.push_back(c.view);
    return out;
}

class ContainerAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override { return newContainer(); }
    void update(Renderer&, Element& e, Node& n, bool childrenChanged) override {
        n.view->setLayoutDirection(qtDir(dirOf(e)));
        if (childrenChanged) fillBox(static_cast<QBoxLayout*>(n.view->layout()), viewsOf(n));
    }
};

class TextAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override { return new TextView(); }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& t = static_cast<const Text&>(e.widget());
        const Text::Resolved r = t.resolve(e);
        Qt::Alignment a = Qt::AlignLeft;
        if (r.align == TextAlign::right) a = Qt::AlignRight;
        if (r.align == TextAlign::center) a = Qt::AlignHCenter;
        if (r.align == TextAlign::justify) a = Qt::AlignJustify;
        const QFont f = fontFor(r.style, r.textScale);
        const double lh = r.style.height.value_or(1.2) * r.style.fontSize.value_or(14) * r.textScale;
        static_cast<TextView*>(n.view.data())
            ->setContent(t.data, f, toQColor(r.style.color.value_or(colors::black)), a, qtDir(r.direction),
                         r.maxLines.value_or(0), r.overflow == TextOverflow::ellipsis, r.softWrap, lh);
        n.view->setAccessibleName(t.args.semanticsLabel.isEmpty() ? t.data : t.args.semanticsLabel);
    }
};

class IconAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override { return new IconView(); }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& i = static_cast<const Icon&>(e.widget());
        static_cast<IconView*>(n.view.data())
            ->setGlyph(i.icon.codePoint, i.icon.fontFamily, i.resolvedSize(e), toQColor(i.resolvedColor(e)),
                       i.icon.matchTextDirection && dirOf(e) == TextDirection::rtl);
        n.view->setAccessibleName(i.args.semanticLabel);
    }
};

class ImageAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override { return new ImageView(); }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& i = static_cast<const RawImage&>(e.widget());
        static_cast<ImageView*>(n.view.data())->setImage(i.image, i.args.width, i.args.height, i.args.fit);
        n.view->setAccessibleName(i.args.semanticLabel);
    }
};

class FlexAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        const auto& f = static_cast<const Flex&>(e.widget());
        auto* w = new QWidget();
        auto* l = new QBoxLayout(f.axis == Axis::vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, w);
        l->setContentsMargins(0, 0, 0, 0);
        return w;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& f = static_cast<const Flex&>(e.widget());
        const bool vertical = f.axis == Axis::vertical;
        auto* l = static_cast<QBoxLayout*>(n.view->layout());
        n.view->setLayoutDirection(qtDir(f.args.textDirection.value_or(dirOf(e))));
        l->setSpacing(int(f.args.spacing));
        while (QLayoutItem* it = l->takeAt(0)) delete it;
        Qt::Alignment cross;
        switch (f.args.crossAxisAlignment) {
        case CrossAxisAlignment::start:
            cross = vertical ? Qt::AlignLeading : Qt::AlignTop;
            break;
        case CrossAxisAlignment::end:
            cross = vertical ? Qt::AlignTrailing : Qt::AlignBottom;
            break;
        case CrossAxisAlignment::center:
            cross = vertical ? Qt::AlignHCenter : Qt::AlignVCenter;
            break;
        case CrossAxisAlignment::stretch:
            break;
        }
        bool anyFlex = false;
        for (const auto& c : n.children)
            if (c.from && dynamic_cast<const Flexible*>(&c.from->widget())) anyFlex = true;
        const auto mode = f.args.mainAxisAlignment;
        const bool spread = !anyFlex && f.args.mainAxisSize == MainAxisSize::max;
        if (spread && (mode == MainAxisAlignment::end || mode == MainAxisAlignment::center ||
                       mode == MainAxisAlignment::spaceAround || mode == MainAxisAlignment::spaceEvenly))
            l->addStretch(mode == MainAxisAlignment::spaceAround ? 1 : 2);
        bool first = true;
        for (const auto& c : n.children) {
            if (!c.view) continue;
            if (!first && spread &&
                (mode == MainAxisAlignment::spaceBetween || mode == MainAxisAlignment::spaceAround ||
                 mode == MainAxisAlignment::spaceEvenly))
                l->addStretch(2);
            first = false;
            int stretch = 0;
            if (const auto* fx = c.from ? dynamic_cast<const Flexible*>(&c.from->widget()) : nullptr) {
                stretch = std::max(1, fx->flex);
                QSizePolicy p = c.view->sizePolicy();
                if (fx->fit == FlexFit::tight) {
                    if (vertical) p.setVerticalPolicy(QSizePolicy::Expanding);
                    else p.setHorizontalPolicy(QSizePolicy::Expanding);
                    p.setVerticalStretch(vertical ? stretch : 0);
                    p.setHorizontalStretch(vertical ? 0 : stretch);
                }
                c.view->setSizePolicy(p);
                if (!vertical) c.view->setMinimumWidth(0);
            }
            l->addWidget(c.view, stretch, cross);
            revealView(c.view);
        }
        if (spread && (mode == MainAxisAlignment::start || mode == MainAxisAlignment::center ||
                       mode == MainAxisAlignment::spaceAround || mode == MainAxisAlignment::spaceEvenly))
            l->addStretch(mode == MainAxisAlignment::spaceAround ? 1 : 2);
        QSizePolicy own = n.view->sizePolicy();
        const auto mainPolicy = f.args.mainAxisSize == MainAxisSize::min ? QSizePolicy::Maximum : QSizePolicy::Preferred;
        if (vertical) own.setVerticalPolicy(mainPolicy);
        else own.setHorizontalPolicy(mainPolicy);
        n.view->setSizePolicy(own);
        n.view->updateGeometry();
    }
};

class WrapAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override {
        auto* w = new QWidget();
        new FlowLayout(w);
        return w;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& wr = static_cast<const Wrap&>(e.widget());
        n.view->setLayoutDirection(qtDir(dirOf(e)));
        static_cast<FlowLayout*>(n.view->layout())->setChildren(viewsOf(n), wr.args.spacing, wr.args.runSpacing, wr.args.alignment);
    }
};

class StackAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override {
        auto* w = new QWidget();
        new StackLayout(w);
        return w;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& s = static_cast<const Stack&>(e.widget());
        const TextDirection d = dirOf(e);
        n.view->setLayoutDirection(qtDir(d));
        std::vector<std::pair<QWidget*, std::optional<PositionedArgs>>> entries;
        for (const auto& c : n.children) {
            if (!c.view) continue;
            std::optional<PositionedArgs> pos;
            if (const auto* p = c.from ? dynamic_cast<const Positioned*>(&c.from->widget()) : nullptr)
                pos = p->resolve(dirOf(*c.from));
            entries.emplace_back(c.view, pos);
        }
        static_cast<StackLayout*>(n.view->layout())->setEntries(entries, s.args.alignment.resolve(d), s.args.fit);
    }
};

class IndexedStackAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override {
        auto* w = new QWidget();
        new QStackedLayout(w);
        return w;
    }
    void update(Renderer&, Element& e, Node& n, bool childrenChanged) override {
        const auto& s = static_cast<const IndexedStack&>(e.widget());
        auto* l = static_cast<QStackedLayout*>(n.view->layout());
        if (childrenChanged) {
            while (QLayoutItem* it = l->takeAt(0)) delete it;
            for (QWidget* v : viewsOf(n)) l->addWidget(v);
        }
        if (s.args.index >= 0 && s.args.index < l->count()) l->setCurrentIndex(s.args.index);
    }
};

class PaddingAdapter : public ContainerAdapter {
public:
    void update(Renderer& r, Element& e, Node& n, bool childrenChanged) override {
        ContainerAdapter::update(r, e, n, childrenChanged);
        const Insets p = static_cast<const Padding&>(e.widget()).resolvedPadding(e);
        n.view->layout()->setContentsMargins(int(p.left), int(p.top), int(p.right), int(p.bottom));
    }
};

class SizedBoxAdapter : public ContainerAdapter {
public:
    void update(Renderer& r, Element& e, Node& n, bool childrenChanged) override {
        ContainerAdapter::update(r, e, n, childrenChanged);
        const auto& s = static_cast<const SizedBox&>(e.widget());
        n.view->setMinimumSize(0, 0);
        n.view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (s.width) n.view->setFixedWidth(int(*s.width));
        if (s.height) n.view->setFixedHeight(int(*s.height));
        const bool empty = n.children.empty() || !n.children.front().view;
        // An empty box with one size given is a gap: it takes nothing the other way.
        n.view->setSizePolicy(s.width ? QSizePolicy::Fixed : (empty ? QSizePolicy::Minimum : QSizePolicy::Preferred),
                              s.height ? QSizePolicy::Fixed : (empty ? QSizePolicy::Minimum : QSizePolicy::Preferred));
    }
};

class ConstrainedAdapter : public ContainerAdapter {
public:
    void update(Renderer& r, Element& e, Node& n, bool childrenChanged) override {
        ContainerAdapter::update(r, e, n, childrenChanged);
        const auto& a = static_cast<const ConstrainedBox&>(e.widget()).args;
        auto clampInt = [](double v) { return int(std::min<double>(v, QWIDGETSIZE_MAX)); };
        n.view->setMinimumSize(clampInt(a.minWidth), clampInt(a.minHeight));
        n.view->setMaximumSize(clampInt(a.maxWidth), clampInt(a.maxHeight));
    }
};

class AlignAdapter : public ContainerAdapter {
public:
    void update(Renderer& r, Element& e, Node& n, bool childrenChanged) override {
        ContainerAdapter::update(r, e, n, true);
        (void)childrenChanged;
        const Alignment a = static_cast<const Align&>(e.widget()).alignment.resolve(dirOf(e));
        Qt::Alignment q = Qt::AlignAbsolute;
        q |= a.x < 0 ? Qt::AlignLeft : a.x > 0 ? Qt::AlignRight : Qt::AlignHCenter;
        q |= a.y < 0 ? Qt::AlignTop : a.y > 0 ? Qt::AlignBottom : Qt::AlignVCenter;
        auto* l = static_cast<QBoxLayout*>(n.view->layout());
        for (QWidget* v : viewsOf(n)) l->setAlignment(v, q);
    }
};

class DecoratedAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override {
        auto* w = new BoxView();
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        return w;
    }
    void update(Renderer&, Element& e, Node& n, bool childrenChanged) override {
        const auto& d = static_cast<const DecoratedBox&>(e.widget()).decoration;
        static_cast<BoxView*>(n.view.data())->setDecoration(d);
        const int b = d.border ? int(std::ceil(d.border->width)) : 0;
        n.view->layout()->setContentsMargins(b, b, b, b);
        n.view->setLayoutDirection(qtDir(dirOf(e)));
        if (childrenChanged) fillBox(static_cast<QBoxLayout*>(n.view->layout()), viewsOf(n));
    }
};

class OpacityAdapter : public ContainerAdapter {
public:
    void update(Renderer& r, Element& e, Node& n, bool childrenChanged) override {
        ContainerAdapter::update(r, e, n, childrenChanged);
        const double o = static_cast<const Opacity&>(e.widget()).opacity;
        if (o >= 1) {
            n.view->setGraphicsEffect(nullptr);
        } else {
            auto* eff = dynamic_cast<QGraphicsOpacityEffect*>(n.view->graphicsEffect());
            if (!eff) {
                eff = new QGraphicsOpacityEffect(n.view);
                n.view->setGraphicsEffect(eff);
            }
            eff->setOpacity(o);
        }
    }
};

class OffstageAdapter : public ContainerAdapter {
public:
    void update(Renderer& r, Element& e, Node& n, bool childrenChanged) override {
        ContainerAdapter::update(r, e, n, childrenChanged);
        n.view->setProperty("tkOffstage", static_cast<const Offstage&>(e.widget()).offstage);
        revealView(n.view);
    }
};

class GestureAdapter : public ContainerAdapter {
public:
    QWidget* create(Renderer& r, Element& e) override {
        auto* w = new TapView(r.clock());
        w->element = &e;
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        return w;
    }
    void update(Renderer& r, Element& e, Node& n, bool childrenChanged) override {
        ContainerAdapter::update(r, e, n, childrenChanged);
        const auto& g = static_cast<const GestureDetector&>(e.widget());
        n.view->setCursor(g.args.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
};

class BarrierAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        auto* b = new BarrierView();
        b->element = &e;
        return b;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& m = static_cast<const ModalBarrier&>(e.widget());
        auto* b = static_cast<BarrierView*>(n.view.data());
        b->color = toQColor(m.args.color);
        b->setAccessibleName(m.args.semanticsLabel);
        b->update();
    }
};

// Semantics and hover tooltips are written onto the child's view.
class AnnotateAdapter : public Adapter {
public:
    bool passThrough() const override { return true; }
    QWidget* create(Renderer&, Element&) override { return nullptr; }
    void update(Renderer&, Element& e, Node& n, bool) override {
        QWidget* v = n.view;
        if (!v) return;
        if (const auto* s = dynamic_cast<const Semantics*>(&e.widget())) {
            if (!s->args.label.isEmpty()) v->setAccessibleName(s->args.label);
        } else if (const auto* t = dynamic_cast<const TooltipBox*>(&e.widget())) {
            v->setToolTip(t->message);
        }
    }
};

// Flexible and Positioned: their parent reads them; the view is the child's.
class ParentDataAdapter : public Adapter {
public:
    bool passThrough() const override { return true; }
    QWidget* create(Renderer&, Element&) override { return nullptr; }
    void update(Renderer&, Element&, Node&, bool) override {}
};

class ButtonAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        auto* b = new ButtonView();
        b->setAttribute(Qt::WA_Hover);
        b->element = &e;
        QObject::connect(b, &QAbstractButton::clicked, b, [b] {
            if (!b->element) return;
            const auto& w = static_cast<const RawButton&>(b->element->widget());
            if (w.args.onPressed) w.args.onPressed();
        });
        return b;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& a = static_cast<const RawButton&>(e.widget()).args;
        auto* b = static_cast<ButtonView*>(n.view.data());
        b->setLayoutDirection(qtDir(dirOf(e)));
        const Insets p = a.padding.resolve(dirOf(e));
        b->setLook(toQColor(a.background), toQColor(a.foreground), a.side, a.radius, QSize(int(a.minWidth), int(a.minHeight)),
                   QMargins(int(p.left), int(p.top), int(p.right), int(p.bottom)));
        b->setEnabled(static_cast<const RawButton&>(e.widget()).enabled());
        b->setToolTip(a.tooltip);
        b->setAccessibleName(a.tooltip);
        b->setChildView(n.children.empty() ? nullptr : n.children.front().view);
    }
};

class SwitchAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        auto* s = new SwitchView();
        Element* el = &e;
        QObject::connect(s, &QAbstractButton::clicked, s, [s, el] {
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
        s->setEnabled(bool(w.args.onChanged));
    }
};

class CheckboxAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        auto* c = new QCheckBox();
        Element* el = &e;
        QObject::connect(c, &QAbstractButton::clicked, c, [c, el] {
            const auto& w = static_cast<const Checkbox&>(el->widget());
            display(c, w);
            if (w.args.onChanged) w.args.onChanged(w.nextValue());
        });
        return c;
    }
    static void display(QCheckBox* c, const Checkbox& w) {
        c->setTristate(w.args.tristate);
        c->setCheckState(!w.args.value ? Qt::PartiallyChecked : *w.args.value ? Qt::Checked : Qt::Unchecked);
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& w = static_cast<const Checkbox&>(e.widget());
        auto* c = static_cast<QCheckBox*>(n.view.data());
        display(c, w);
        c->setEnabled(bool(w.args.onChanged));
    }
};

class RadioAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element& e) override {
        auto* r = new QRadioButton();
        r->setAutoExclusive(false);
        Element* el = &e;
        QObject::connect(r, &QAbstractButton::clicked, r, [r, el] {
            const auto& w = static_cast<const RawRadio&>(el->widget());
            r->setChecked(w.args.selected);
            if (w.args.onSelect) w.args.onSelect();
        });
        return r;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& w = static_cast<const RawRadio&>(e.widget());
        auto* r = static_cast<QRadioButton*>(n.view.data());
        r->setChecked(w.args.selected);
        r->setEnabled(bool(w.args.onSelect));
    }
};

class ProgressAdapter : public Adapter {
public:
    explicit ProgressAdapter(bool circular) : circular_(circular) {}
    QWidget* create(Renderer&, Element&) override { return new ProgressView(circular_); }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const ProgressArgs& a = circular_ ? static_cast<const CircularProgressIndicator&>(e.widget()).args
                                          : static_cast<const LinearProgressIndicator&>(e.widget()).args;
        const auto& cs = Theme::of(e).colorScheme;
        auto* p = static_cast<ProgressView*>(n.view.data());
        p->setLayoutDirection(qtDir(dirOf(e)));
        p->setProgress(a.value, toQColor(a.color.value_or(cs.primary)), toQColor(a.trackColor.value_or(cs.surfaceContainerHighest)),
                       a.strokeWidth, a.size.value_or(36));
        p->setAccessibleName(a.semanticsLabel);
    }
private:
    bool circular_;
};

// What both editors of a text field share: the element, the controller and
// the focus node they follow, and taking focus into the focus node.
// Editor supplies pullFromController() and pullFocus().
template <typename Editor, typename QtEdit>
class BoundEdit : public QtEdit {
public:
    Element* element = nullptr;
    std::shared_ptr<TextEditingController> controller;
    std::shared_ptr<FocusNode> focus;
    ListenerId controllerId = 0, focusId = 0;
    bool applying = false;

    ~BoundEdit() override { detach(); }
    void detach() {
        if (controller) controller->removeListener(controllerId);
        if (focus) focus->removeListener(focusId);
        controller.reset();
        focus.reset();
    }
    void attach(const std::shared_ptr<TextEditingController>& c, const std::shared_ptr<FocusNode>& f) {
        if (c == controller && f == focus) return;
        detach();
        controller = c;
        focus = f;
        auto* self = static_cast<Editor*>(this);
        if (controller) controllerId = controller->addListener([self] { self->pullFromController(); });
        if (focus) focusId = focus->addListener([self] { self->pullFocus(); });
        self->pullFromController();
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        QtEdit::focusInEvent(e);
        if (focus && !focus->hasFocus()) focus->requestFocus();
    }
};

// The line edit of a text field: follows the controller and the focus node
// both ways and sends the user's edits through the formatters.
class LineEdit : public BoundEdit<LineEdit, QLineEdit> {
public:
    void pullFromController() {
        if (!controller || applying) return;
        applying = true;
        const TextEditingValue& v = controller->value();
        if (text() != v.text) setText(v.text);
        if (v.selection.isValid()) {
            if (v.selection.isCollapsed()) {
                if (cursorPosition() != v.selection.extentOffset) setCursorPosition(v.selection.extentOffset);
            } else if (selectionStart() != v.selection.start() || selectionLength() != v.selection.end() - v.selection.start()) {
                setSelection(v.selection.baseOffset, v.selection.extentOffset - v.selection.baseOffset);
            }
        }
        applying = false;
    }
    void pullFocus() {
        if (focus && focus->hasFocus() && !hasFocus()) setFocus(Qt::OtherFocusReason);
        if (focus && !focus->hasFocus() && hasFocus()) clearFocus();
    }
    TextEditingValue currentValue() const {
        TextSelection s = TextSelection::collapsed(cursorPosition());
        if (hasSelectedText()) {
            const int start = selectionStart(), end = start + int(selectedText().size());
            s = cursorPosition() == start ? TextSelection{end, start} : TextSelection{start, end};
        }
        return {text(), s};
    }

protected:
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        if (focus && focus->hasFocus() && e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
            focus->unfocus();
    }
};

// The multi-line form of a text field (maxLines other than 1).
class PlainEdit : public BoundEdit<PlainEdit, QPlainTextEdit> {
public:
    int minLines = 1, maxLines = 0;  // 0: no limit

    void pullFromController() {
        if (!controller || applying) return;
        applying = true;
        const TextEditingValue& v = controller->value();
        if (toPlainText() != v.text) setPlainText(v.text);
        if (v.selection.isValid()) {
            QTextCursor cur = textCursor();
            cur.setPosition(std::min<int>(v.selection.baseOffset, int(v.text.size())));
            cur.setPosition(std::min<int>(v.selection.extentOffset, int(v.text.size())), QTextCursor::KeepAnchor);
            setTextCursor(cur);
        }
        applying = false;
    }
    TextEditingValue currentValue() const {
        const QTextCursor cur = textCursor();
        return {toPlainText(), {cur.anchor(), cur.position()}};
    }
    QSize sizeHint() const override {
        const int line = fontMetrics().lineSpacing();
        const int lines = maxLines > 0 ? maxLines : std::max(minLines, 3);
        return QSize(QPlainTextEdit::sizeHint().width(), line * lines + 2 * int(document()->documentMargin()) + 4);
    }

    void pullFocus() {
        if (focus && focus->hasFocus() && !hasFocus()) setFocus(Qt::OtherFocusReason);
    }
};

class EditableAdapter : public Adapter {
public:
    static QWidget* createPlain(Element& e) {
        auto* pe = new PlainEdit();
        pe->element = &e;
        pe->setFrameShape(QFrame::NoFrame);
        pe->viewport()->setAutoFillBackground(false);
        QObject::connect(pe, &QPlainTextEdit::textChanged, pe, [pe] {
            if (!pe->element || pe->applying) return;
            static_cast<const EditableText&>(pe->element->widget()).userEdited(pe->currentValue());
            pe->pullFromController();
        });
        QObject::connect(pe, &QPlainTextEdit::cursorPositionChanged, pe, [pe] {
            if (!pe->element || pe->applying || !pe->controller) return;
            pe->applying = true;
            pe->controller->setSelection(pe->currentValue().selection);
            pe->applying = false;
        });
        return pe;
    }
    QWidget* create(Renderer&, Element& e) override {
        if (static_cast<const EditableText&>(e.widget()).args.maxLines != 1) return createPlain(e);
        auto* le = new LineEdit();
        le->element = &e;
        le->setFrame(false);
        le->setAttribute(Qt::WA_MacShowFocusRect, false);
        QObject::connect(le, &QLineEdit::textEdited, le, [le](const QString&) {
            if (!le->element || le->applying) return;
            const auto& w = static_cast<const EditableText&>(le->element->widget());
            w.userEdited(le->currentValue());
            le->pullFromController();  // a formatter may have changed what was typed
        });
        QObject::connect(le, &QLineEdit::selectionChanged, le, [le] {
            if (!le->element || le->applying || !le->controller) return;
            le->applying = true;
            le->controller->setSelection(le->currentValue().selection);
            le->applying = false;
        });
        QObject::connect(le, &QLineEdit::cursorPositionChanged, le, [le](int, int) {
            if (!le->element || le->applying || !le->controller || le->hasSelectedText()) return;
            le->applying = true;
            le->controller->setSelection(TextSelection::collapsed(le->cursorPosition()));
            le->applying = false;
        });
        QObject::connect(le, &QLineEdit::returnPressed, le, [le] {
            if (le->element) static_cast<const EditableText&>(le->element->widget()).submitted();
        });
        return le;
    }
    void updatePlain(Element& e, PlainEdit* pe) {
        const auto& a = static_cast<const EditableText&>(e.widget()).args;
        const TextDirection d = a.textDirection.value_or(dirOf(e));
        pe->setLayoutDirection(qtDir(d));
        pe->setFont(fontFor(a.style, TextScale::of(e)));
        QPalette pal = pe->palette();
        pal.setColor(QPalette::Text, toQColor(a.style.color.value_or(colors::black)));
        pal.setColor(QPalette::Base, Qt::transparent);
        pe->setPalette(pal);
        pe->setReadOnly(a.readOnly);
        pe->setEnabled(a.enabled);
        pe->setPlaceholderText(a.decoration.hintText);
        pe->maxLines = std::max(0, a.maxLines);
        pe->updateGeometry();
        pe->attach(a.controller, a.focusNode);
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        if (auto* pe = dynamic_cast<PlainEdit*>(n.view.data())) return updatePlain(e, pe);
        const auto& a = static_cast<const EditableText&>(e.widget()).args;
        auto* le = static_cast<LineEdit*>(n.view.data());
        const TextDirection d = a.textDirection.value_or(dirOf(e));
        le->setLayoutDirection(qtDir(d));
        le->setFont(fontFor(a.style, TextScale::of(e)));
        QPalette pal = le->palette();
        pal.setColor(QPalette::Text, toQColor(a.style.color.value_or(colors::black)));
        pal.setColor(QPalette::Base, Qt::transparent);
        le->setPalette(pal);
        const TextAlign al = resolveTextAlign(a.textAlign, d);
        le->setAlignment((al == TextAlign::right ? Qt::AlignRight : al == TextAlign::center ? Qt::AlignHCenter : Qt::AlignLeft) |
                         Qt::AlignAbsolute | Qt::AlignVCenter);
        le->setEchoMode(a.obscureText ? QLineEdit::Password : QLineEdit::Normal);
        le->setReadOnly(a.readOnly);
        le->setEnabled(a.enabled);
        le->setPlaceholderText(a.decoration.hintText);
        Qt::InputMethodHints hints = Qt::ImhNone;
        switch (a.keyboardType) {
        case TextInputType::number:
            hints = Qt::ImhDigitsOnly;
            break;
        case TextInputType::numberDecimal:
            hints = Qt::ImhFormattedNumbersOnly;
            break;
        case TextInputType::phone:
            hints = Qt::ImhDialableCharactersOnly;
            break;
        case TextInputType::emailAddress:
            hints = Qt::ImhEmailCharactersOnly;
            break;
        case TextInputType::url:
            hints = Qt::ImhUrlCharactersOnly;
            break;
        default:
            break;
        }
        if (!a.autocorrect || !a.enableSuggestions) hints |= Qt::ImhNoPredictiveText;
        if (a.obscureText) hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
        le->setInputMethodHints(hints);
        le->attach(a.controller, a.focusNode);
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
        auto* area = new QScrollArea();
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inner = new QWidget();
        auto* l = new QVBoxLayout(inner);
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
        if (childrenChanged) {
            fillBox(l, viewsOf(n));
            l->addStretch(1);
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
        v->element = &e;
        return v;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        auto& l = static_cast<LazyListElement&>(e);
        const auto& a = l.list().args;
        auto* v = static_cast<LazyListView*>(n.view.data());
        v->setLayoutDirection(qtDir(dirOf(e)));
        std::vector<std::pair<int, QWidget*>> rows;
        std::size_t k = 0;
        for (const auto& [i, item] : l.items()) {
            if (k < n.children.size() && n.children[k].view) rows.emplace_back(i, n.children[k].view);
            ++k;
        }
        v->place(rows, a.itemExtent, a.padding.resolve(dirOf(e)), a.itemCount, a.controller ? a.controller->offset() : 0);
    }
};

// A primitive registered from outside the core (toolkit/qt/view_adapter.h).
class ExternalAdapter : public Adapter {
public:
    explicit ExternalAdapter(std::shared_ptr<ViewAdapter> a) : a(std::move(a)) {}
    bool passThrough() const override { return a->passThrough(); }
    QWidget* create(Renderer& r, Element& e) override { return a->create(e, r.clock()); }
    void update(Renderer&, Element& e, Node& n, bool childrenChanged) override {
        a->update(e, n.view, viewsOf(n), childrenChanged);
    }
    std::shared_ptr<ViewAdapter> a;
};

}  // namespace renderer_impl

// ---------------------------------------------------------------- renderer

Renderer::Renderer(Host& host, rt::Clock& clock) : host_(host), clock_(clock) {
    using namespace renderer_impl;
    auto reg = [this](const std::type_info& t, Adapter* a) { adapters_[std::type_index(t)].reset(a); };
    reg(typeid(Text), new TextAdapter);
    reg(typeid(Icon), new IconAdapter);
    reg(typeid(RawImage), new ImageAdapter);
    reg(typeid(Column), new FlexAdapter);
    reg(typeid(Row), new FlexAdapter);
    reg(typeid(Flex), new FlexAdapter);
    reg(typeid(Wrap), new WrapAdapter);
    reg(typeid(Stack), new StackAdapter);
    reg(typeid(IndexedStack), new IndexedStackAdapter);
    reg(typeid(Positioned), new ParentDataAdapter);
    reg(typeid(Flexible), new ParentDataAdapter);
    reg(typeid(Expanded), new ParentDataAdapter);
    reg(typeid(Padding), new PaddingAdapter);
    reg(typeid(SizedBox), new SizedBoxAdapter);
    reg(typeid(ConstrainedBox), new ConstrainedAdapter);
    reg(typeid(Align), new AlignAdapter);
    reg(typeid(Center), new AlignAdapter);
    reg(typeid(DecoratedBox), new DecoratedAdapter);
    reg(typeid(Opacity), new OpacityAdapter);
    reg(typeid(Offstage), new OffstageAdapter);
    reg(typeid(GestureDetector), new GestureAdapter);
    reg(typeid(Semantics), new AnnotateAdapter);
    reg(typeid(TooltipBox), new AnnotateAdapter);
    reg(typeid(ModalBarrier), new BarrierAdapter);
    reg(typeid(RawButton), new ButtonAdapter);
    reg(typeid(Switch), new SwitchAdapter);
    reg(typeid(Checkbox), new CheckboxAdapter);
    reg(typeid(RawRadio), new RadioAdapter);
    reg(typeid(CircularProgressIndicator), new ProgressAdapter(true));
    reg(typeid(LinearProgressIndicator), new ProgressAdapter(false));
    reg(typeid(EditableText), new EditableAdapter);
    reg(typeid(ScrollViewport), new ScrollAdapter);
    reg(typeid(LazyListViewport), new LazyListAdapter);
    for (const auto& [type, adapter] : viewAdapters()) adapters_[type] = std::make_unique<ExternalAdapter>(adapter);
    fallback_ = std::make_unique<ContainerAdapter>();
}

Renderer::~Renderer() = default;

renderer_impl::Adapter& Renderer::adapterFor(const Widget& w) {
    auto it = adapters_.find(std::type_index(typeid(w)));
    return it == adapters_.end() ? *fallback_ : *it->second;
}

QWidget* Renderer::cachedView(Element* e) {
    // Down through components to the first primitive.
    while (e && !e->isRenderElement()) {
        Element* child = nullptr;
        e->visitChildren([&](Element* c) { child = c; });
        e = child;
    }
    if (!e) return nullptr;
    auto it = nodes_.find(e);
    return it == nodes_.end() ? nullptr : it->second.view.data();
}

QWidget* Renderer::syncElement(Element* e) {
    using namespace renderer_impl;
    if (!e) return nullptr;
    if (!e->isRenderElement()) {
        if (!e->subtreeNeedsRenderSync()) return cachedView(e);
        Element* child = nullptr;
        e->visitChildren([&](Element* c) { child = c; });
        QWidget* v = syncElement(child);
        e->clearRenderSync();
        return v;
    }
    auto it = nodes_.find(e);
    const bool fresh = it == nodes_.end();
    if (!fresh && !e->subtreeNeedsRenderSync() && !e->needsRenderSync()) return it->second.view.data();
    Adapter& a = adapterFor(e->widget());
    if (fresh) {
        Node n;
        n.owned = !a.passThrough();
        if (n.owned) n.view = a.create(*this, *e);
        it = nodes_.emplace(e, std::move(n)).first;
    }
    // Children first: their views go into this one.
    std::vector<Child> kids;
    e->visitChildren([&](Element* c) {
        Element* from = c;
        while (from && !from->isRenderElement()) {
            Element* next = nullptr;
            from->visitChildren([&](Element* x) { next = x; });
            from = next;
        }
        kids.push_back({syncElement(c), from});
    });
    Node& n = nodes_.at(e);
    bool childrenChanged = fresh || kids.size() != n.children.size();
    for (std::size_t i = 0; !childrenChanged && i < kids.size(); ++i)
        childrenChanged = kids[i].view != n.children[i].view || kids[i].from != n.children[i].from;
    n.children = std::move(kids);
    if (!n.owned) n.view = n.children.empty() ? nullptr : n.children.front().view;
    if (fresh || childrenChanged || e->needsRenderSync()) a.update(*this, *e, n, childrenChanged);
    e->clearRenderSync();
    return n.view.data();
}

QWidget* Renderer::sync(Element* root) { return syncElement(root); }

void Renderer::dropped(Element* e) {
    auto it = nodes_.find(e);
    if (it == nodes_.end()) return;
    QPointer<QWidget> v = it->second.view;
    const bool owned = it->second.owned;
    nodes_.erase(it);
    if (owned && v)
        if (auto* x = dynamic_cast<renderer_impl::ExternalAdapter*>(&adapterFor(e->widget()))) x->a->dropped(v);
    if (owned && v) {
        // The child views were dropped first; they are gone from this one.
        if (auto* t = dynamic_cast<TapView*>(v.data())) t->element = nullptr;
        if (auto* b = dynamic_cast<BarrierView*>(v.data())) b->element = nullptr;
        if (auto* b = dynamic_cast<ButtonView*>(v.data())) b->element = nullptr;
        if (auto* l = dynamic_cast<renderer_impl::LineEdit*>(v.data())) {
            l->element = nullptr;
            l->detach();
        }
        if (auto* l = dynamic_cast<renderer_impl::PlainEdit*>(v.data())) {
            l->element = nullptr;
            l->detach();
        }
        if (auto* l = dynamic_cast<LazyListView*>(v.data())) l->element = nullptr;
        v->hide();
        v->setParent(nullptr);
        v->deleteLater();
    }
}

// ------------------------------------------------------------------- host

Host::Host(WidgetPtr root, rt::Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock) {
    installFonts();
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    binding_ = std::make_unique<Binding>(clock);
    renderer_ = std::make_unique<Renderer>(*this, clock);
    binding_->owner().onUnmount = [this](Element* e) { renderer_->dropped(e); };
    binding_->onFrameRequested = [this] {
        if (frameTimer_.active()) return;
        frameTimer_ = rt::Timer(clock_, rt::Micros{0}, [this] {
            frameTimer_ = rt::Timer();
            drawFrame();
        });
    };
    binding_->addFrameListener([this] {
        QWidget* v = renderer_->sync(binding_->rootElement());
        auto* lay = static_cast<QVBoxLayout*>(layout());
        if (lay->count() == 0 || lay->itemAt(0)->widget() != v) {
            while (QLayoutItem* it = lay->takeAt(0)) delete it;
            if (v) {
                lay->addWidget(v);
                revealView(v);
            }
        }
    });
    updateWindow();
    setRoot(std::move(root));
    drawFrame();
}

Host::~Host() {
    frameTimer_.cancel();
    binding_->teardown();
    binding_->owner().onUnmount = nullptr;
}

void Host::setRoot(WidgetPtr root) { binding_->setRoot(std::move(root)); }

void Host::drawFrame() {
    frameTimer_.cancel();
    binding_->drawFrame();
}

QWidget* Host::viewOf(const Element* e) const { return renderer_->viewOf(e); }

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

bool renderToPng(WidgetPtr root, QSize size, const QString& path, double devicePixelRatio) {
    const QImage img = renderToImage(std::move(root), size, devicePixelRatio);
    return !img.isNull() && img.save(path, "PNG");
}

void installFonts() {
    static bool done = false;
    if (done) return;
    done = true;
    // The app's own fonts, when they are there.
    auto bundleRoot = qEnvironmentVariable("MERVANE_ASSETS_ROOT");
    QStringList dirs;
    if (!bundleRoot.isEmpty()) dirs << bundleRoot + QStringLiteral("/assets/brand/fonts");
    QDir d(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 6; ++i) {
        if (QDir(d.filePath(QStringLiteral("assets/brand/fonts"))).exists()) {
            dirs << d.filePath(QStringLiteral("assets/brand/fonts"));
            break;
        }
        if (!d.cdUp()) break;
    }
    for (const QString& dir : dirs)
        for (const QString& f : QDir(dir).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.woff")}, QDir::Files))
            QFontDatabase::addApplicationFont(QDir(dir).filePath(f));
    // Families the screens name, mapped to what this system has when missing.
    const QStringList families = QFontDatabase::families();
    auto missing = [&](const QString& f) { return !families.contains(f); };
    const QStringList iconFallback{QStringLiteral("Material Icons")};
    for (const char* icon : {"MaterialIcons", "MerIconsRegular", "MerIconsFill"})
        if (missing(QString::fromLatin1(icon))) QFont::insertSubstitutions(QString::fromLatin1(icon), iconFallback);
    const QStringList textFallback{QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans"),
                                   QStringLiteral("DejaVu Sans")};
    for (const char* text : {"IBMPlexSansArabic", "IBM Plex Sans Arabic", "Barlow"})
        if (missing(QString::fromLatin1(text))) QFont::insertSubstitutions(QString::fromLatin1(text), textFallback);
}

}  // namespace tk::qt
