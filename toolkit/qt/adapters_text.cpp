// Text, icons, images, and the names and tooltips written onto views.
#include "toolkit/platform/services.h"
#include "toolkit/qt/render_node.h"

#include <QTextDocument>


namespace tk::qt::renderer_impl {

// Turns text, icon, image, semantics and tooltip elements into Qt views or into properties of an
// existing view. The text, icon and image adapters create a view, then write the element's
// resolved values onto it in update. The annotating adapter makes no view and writes on the one
// its node already holds. Views can be handed from one element to another, so an update must also
// overwrite what the last element left behind. addTextAdapters enters the adapters in a table
// keyed by widget type.
class TextAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override { return new TextView(); }
    bool reusable(const Element&) const override { return true; }
    // A selection belongs to the text of the element that had the view before, so it must not
    // carry over to the new one.
    void adopt(Element&, QWidget* view) override { static_cast<TextView*>(view)->clearSelection(); }
    bool namesView() const override { return true; }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& t = static_cast<const Text&>(e.widget());
        const Text::Resolved r = t.resolve(e);
        // Left is the fallback: an alignment other than the three tested below stays AlignLeft.
        Qt::Alignment a = Qt::AlignLeft;
        if (r.align == TextAlign::right) a = Qt::AlignRight;
        if (r.align == TextAlign::center) a = Qt::AlignHCenter;
        if (r.align == TextAlign::justify) a = Qt::AlignJustify;
        const QFont f = fontFor(r.style, r.textScale);
        // The line height is a multiple of the scaled font size. With neither value set and a text
        // scale of 1.5 it is 1.2 * 14 * 1.5 = 25.2.
        const double lh = r.style.height.value_or(1.2) * r.style.fontSize.value_or(14) * r.textScale;
        auto* view = static_cast<TextView*>(n.view.data());
        view->setContent(t.data, f, toQColor(r.style.color.value_or(colors::black)), a, qtDir(r.direction), r.maxLines.value_or(0),
                         r.overflow == TextOverflow::ellipsis, r.softWrap, lh);
        if (t.args.selectable) {
            // Copied through the platform's clipboard, as the copy buttons do.
            const QPalette p = paletteFor(Theme::of(e).colorScheme);
            view->setSelectable(true, p.color(QPalette::Highlight), p.color(QPalette::HighlightedText),
                                [clipboard = PlatformScope::of(e).clipboard](const QString& s) {
                                    if (clipboard) clipboard->setText(s);
                                });
        } else {
            // Needed because a reused view may still be selectable from the text it showed before.
            view->setSelectable(false);
        }
        // Qt tells assistive technology of every name it is given, the same or not.
        if (const QString& name = t.args.semanticsLabel.isEmpty() ? t.data : t.args.semanticsLabel; n.view->accessibleName() != name)
            n.view->setAccessibleName(name);
    }
};

class IconAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override { return new IconView(); }
    bool reusable(const Element&) const override { return true; }
    bool namesView() const override { return true; }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& i = static_cast<const Icon&>(e.widget());
        static_cast<IconView*>(n.view.data())
            ->setGlyph(i.icon.codePoint, i.icon.fontFamily, i.resolvedSize(e), toQColor(i.resolvedColor(e)),
                       i.icon.matchTextDirection && dirOf(e) == TextDirection::rtl);
        // An empty label is written too, which clears the name a reused view kept from its last
        // icon.
        if (n.view->accessibleName() != i.args.semanticLabel) n.view->setAccessibleName(i.args.semanticLabel);
    }
};

class ImageAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override { return new ImageView(); }
    bool reusable(const Element&) const override { return true; }
    bool namesView() const override { return true; }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& i = static_cast<const RawImage&>(e.widget());
        static_cast<ImageView*>(n.view.data())->setImage(i.image, i.args.width, i.args.height, i.args.fit);
        if (n.view->accessibleName() != i.args.semanticLabel) n.view->setAccessibleName(i.args.semanticLabel);
    }
};

// Semantics and hover tooltips are written onto the child's view.
class AnnotateAdapter : public Adapter {
public:
    bool passThrough() const override { return true; }
    bool reusable(const Element&) const override { return true; }
    QWidget* create(Renderer&, Element&) override { return nullptr; }
    void update(Renderer&, Element& e, Node& n, bool) override {
        // The node's view is the child's here, as create returns none; without a child view there
        // is nothing to annotate.
        QWidget* v = n.view;
        if (!v) return;
        if (const auto* s = dynamic_cast<const Semantics*>(&e.widget())) {
            // An empty label is skipped so that it does not wipe the name the child gave itself,
            // such as a text's own content.
            if (!s->args.label.isEmpty() && v->accessibleName() != s->args.label) v->setAccessibleName(s->args.label);
        } else if (const auto* t = dynamic_cast<const TooltipBox*>(&e.widget())) {
            // Always plain text: a message with "<b>" shows the angle brackets.
            v->setToolTip(Qt::convertFromPlainText(t->message, Qt::WhiteSpaceNormal));
            applyScheme(nullptr, Theme::of(e).colorScheme);
        }
    }
};

void addTextAdapters(AdapterTable& t) {
    t[std::type_index(typeid(Text))].reset(new TextAdapter);
    t[std::type_index(typeid(Icon))].reset(new IconAdapter);
    t[std::type_index(typeid(RawImage))].reset(new ImageAdapter);
    // Both annotating types get an adapter of their own, because each table entry owns its pointer
    // and a shared one would be deleted twice.
    t[std::type_index(typeid(Semantics))].reset(new AnnotateAdapter);
    t[std::type_index(typeid(TooltipBox))].reset(new AnnotateAdapter);
}

}  // namespace tk::qt::renderer_impl
