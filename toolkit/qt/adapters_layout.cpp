// Layout primitives: lines, wraps, stacks, boxes, alignment, decoration.
#include "toolkit/qt/render_node.h"

#include <QGraphicsOpacityEffect>
#include <QStackedLayout>

namespace tk::qt::renderer_impl {

// Maps layout elements onto Qt widgets. An adapter's create builds a view with the layout its
// update expects, so update can cast that layout without checking it; update then copies the
// element's arguments onto the view and hands the children's views to the layout. The adapters
// here keep no fields of their own: what lasts between updates sits in the node's view and its
// layout. A Flexible or Positioned child makes no view, so the line or stack around it reads its
// arguments through the child's `from` element. addLayoutAdapters ties the element types to these
// classes.
class FlexAdapter : public Adapter {
public:
    bool reusable(const Element&) const override { return true; }
    QWidget* create(Renderer&, Element& e) override {
        const auto& f = static_cast<const Flex&>(e.widget());
        auto* w = newHolderView();
        // LeftToRight also serves right-to-left rows: Qt mirrors a horizontal box layout by the
        // layout direction that update sets on the view.
        auto* l = setQuietLayout(w, new QBoxLayout(f.axis == Axis::vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight));
        l->setContentsMargins(0, 0, 0, 0);
        return w;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& f = static_cast<const Flex&>(e.widget());
        const bool vertical = f.axis == Axis::vertical;
        auto* l = static_cast<QBoxLayout*>(n.view->layout());
        // A direction given on the line itself wins over the inherited one. It decides which side
        // AlignLeading means in a column and at which end a row starts.
        n.view->setLayoutDirection(qtDir(f.args.textDirection.value_or(dirOf(e))));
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
        // With no alignment flag Qt lets an item fill its cell across the line, so leaving `cross`
        // empty is what stretches the children.
        case CrossAxisAlignment::stretch:
            break;
        }
        // Found out before any part is placed: one Flexible child takes the spare room, and then
        // no alignment stretches are added at all.
        bool anyFlex = false;
        for (const auto& c : n.children)
            if (c.from && dynamic_cast<const Flexible*>(&c.from->widget())) anyFlex = true;
        const auto mode = f.args.mainAxisAlignment;
        // Main axis alignment matters only when there is spare room to share out: the line fills
        // its axis and no child is flexible.
        const bool spread = !anyFlex && f.args.mainAxisSize == MainAxisSize::max;
        // What the line holds, in order: a view with its share, or a stretch (no view).
        std::vector<FlexSlot> parts;
        // Stretches before, between and after the views share the free room by weight. With three
        // views and 60 free pixels, spaceAround gives weights 1, 2, 2, 1, so 10, 20, 20 and 10
        // pixels; spaceEvenly gives 2, 2, 2, 2, so 15 each.
        if (spread && (mode == MainAxisAlignment::end || mode == MainAxisAlignment::center ||
                       mode == MainAxisAlignment::spaceAround || mode == MainAxisAlignment::spaceEvenly))
            parts.push_back({nullptr, mode == MainAxisAlignment::spaceAround ? 1 : 2});
        bool first = true;
        for (const auto& c : n.children) {
            // A child without a view is passed over before `first` is cleared, so it leaves
            // neither a part nor a doubled gap.
            if (!c.view) continue;
            if (!first && spread &&
                (mode == MainAxisAlignment::spaceBetween || mode == MainAxisAlignment::spaceAround ||
                 mode == MainAxisAlignment::spaceEvenly))
                parts.push_back({nullptr, 2});
            first = false;
            int stretch = 0;
            if (const auto* fx = c.from ? dynamic_cast<const Flexible*>(&c.from->widget()) : nullptr) {
                // A flex of 0 or less counts as 1, since a stretch of 0 would treat the child like
                // one that is not flexible.
                stretch = std::max(1, fx->flex);
                QSizePolicy p = c.view->sizePolicy();
                // Only a tight fit makes the view expand into its share. A loose child keeps its
                // own policy, though its cell still gets the stretch below.
                if (fx->fit == FlexFit::tight) {
                    if (vertical) p.setVerticalPolicy(QSizePolicy::Expanding);
                    else p.setHorizontalPolicy(QSizePolicy::Expanding);
                    p.setVerticalStretch(vertical ? stretch : 0);
                    p.setHorizontalStretch(vertical ? 0 : stretch);
                }
                c.view->setSizePolicy(p);
                // In Qt a minimum of 0 means that none is set, so this drops an explicit minimum
                // width while the view's minimumSizeHint still counts.
                if (!vertical) c.view->setMinimumWidth(0);
            }
            parts.push_back({c.view, stretch});
        }
        // The closing stretch packs the views at the start, or balances the opening one. For `end`
        // it is left out, so the opening stretch pushes the views to the far side; spaceBetween
        // has neither.
        if (spread && (mode == MainAxisAlignment::start || mode == MainAxisAlignment::center ||
                       mode == MainAxisAlignment::spaceAround || mode == MainAxisAlignment::spaceEvenly))
            parts.push_back({nullptr, mode == MainAxisAlignment::spaceAround ? 1 : 2});
        // A column sized to its children may still be given more height than
        // it asked for; its children stay at its top. It is not capped at its
        // size hint: wrapped text asks for its height only once the width is
        // known, and a cap cuts it off.
        const bool shortColumn = vertical && !anyFlex && f.args.mainAxisSize == MainAxisSize::min;
        if (shortColumn) parts.push_back({nullptr, 1});
        // A line rebuilt as it was keeps its layout: taking the views out and
        // putting them back would lay the line out again and ask Qt to show
        // each of them again later.
        const bool same = l->spacing() == int(f.args.spacing) && holds(*l, parts, cross);
        if (!same) {
            l->setSpacing(int(f.args.spacing));
            while (QLayoutItem* it = l->takeAt(0)) delete it;
            // The loop above deletes only layout items. An item does not own its widget, so the
            // views are still there to be added again.
            for (const FlexSlot& s : parts) {
                if (s.view) addToBox(l, s.view, s.stretch, cross);
                else l->addStretch(s.stretch);
            }
        }
        // Runs for a line that was kept as well as for a rebuilt one, and only once the views are
        // in the layout.
        for (const FlexSlot& s : parts)
            if (s.view) revealView(s.view);
        QSizePolicy own = n.view->sizePolicy();
        // Maximum stops a row sized to its children from growing past its size hint. A column
        // stays at Preferred, for the wrapped text described above.
        const auto mainPolicy = (f.args.mainAxisSize == MainAxisSize::min && !vertical) ? QSizePolicy::Maximum : QSizePolicy::Preferred;
        if (vertical) own.setVerticalPolicy(mainPolicy);
        else own.setHorizontalPolicy(mainPolicy);
        n.view->setSizePolicy(own);  // tells the parent itself when it changes
        if (!same) n.view->updateGeometry();
    }

private:
    struct FlexSlot {
        QWidget* view;  // null: a stretch
        // Weight in sharing out spare room; 0 for a view that is not Flexible.
        int stretch;
    };
    // Whether the layout holds just these parts in this order.
    static bool holds(QBoxLayout& l, const std::vector<FlexSlot>& parts, Qt::Alignment cross) {
        // Equal counts are also what lets the loop below index `parts` by the layout's positions.
        if (l.count() != int(parts.size())) return false;
        for (int i = 0; i < l.count(); ++i) {
            QLayoutItem* it = l.itemAt(i);
            const FlexSlot& s = parts[std::size_t(i)];
            if (l.stretch(i) != s.stretch) return false;
            // Alignment is stored per item, so a new cross alignment makes the line differ even
            // when views and stretches match. A slot without a view matches only a spacer.
            if (s.view ? it->widget() != s.view || it->alignment() != cross : !it->spacerItem()) return false;
        }
        return true;
    }
};

class WrapAdapter : public Adapter {
public:
    bool reusable(const Element&) const override { return true; }
    QWidget* create(Renderer&, Element&) override {
        auto* w = newHolderView();
        setQuietLayout(w, new FlowLayout(nullptr));
        return w;
    }
    // Hands over everything on each update, whether or not the children changed, because spacing
    // and alignment can change alone.
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& wr = static_cast<const Wrap&>(e.widget());
        n.view->setLayoutDirection(qtDir(dirOf(e)));
        static_cast<FlowLayout*>(n.view->layout())
            ->setChildren(viewsOf(n), wr.args.spacing, wr.args.runSpacing, wr.args.alignment, wr.args.crossAxisAlignment);
    }
};

class StackAdapter : public Adapter {
public:
    bool reusable(const Element&) const override { return true; }
    QWidget* create(Renderer&, Element&) override {
        auto* w = newHolderView();
        setQuietLayout(w, new StackLayout(nullptr));
        return w;
    }
    void update(Renderer&, Element& e, Node& n, bool) override {
        const auto& s = static_cast<const Stack&>(e.widget());
        const TextDirection d = dirOf(e);
        n.view->setLayoutDirection(qtDir(d));
        std::vector<std::pair<QWidget*, std::optional<PositionedArgs>>> entries;
        for (const auto& c : n.children) {
            if (!c.view) continue;
            // Stays empty for a child that is not Positioned. A Positioned one is resolved with
            // its own text direction, whereas the stack's alignment uses the direction of the
            // stack.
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
    bool reusable(const Element&) const override { return true; }
    QWidget* create(Renderer&, Element&) override {
        auto* w = newHolderView();
        setQuietLayout(w, new QStackedLayout());
        return w;
    }
    void update(Renderer&, Element& e, Node& n, bool childrenChanged) override {
        const auto& s = static_cast<const IndexedStack&>(e.widget());
        auto* l = static_cast<QStackedLayout*>(n.view->layout());
        // Children are put back only when they changed, but the index below is applied on every
        // update, so switching pages leaves the layout's items alone.
        if (childrenChanged) {
            while (QLayoutItem* it = l->takeAt(0)) delete it;
            for (QWidget* v : viewsOf(n)) l->addWidget(v);
        }
        // An index out of range is ignored and the current page stays. After a refill that is the
        // first child, since QStackedLayout makes the first widget added to it current.
        if (s.args.index >= 0 && s.args.index < l->count()) l->setCurrentIndex(s.args.index);
    }
};

class PaddingAdapter : public ContainerAdapter {
public:
    void update(Renderer& r, Element& e, Node& n, bool childrenChanged) override {
        ContainerAdapter::update(r, e, n, childrenChanged);
        const Insets p = static_cast<const Padding&>(e.widget()).resolvedPadding(e);
        // Insets are cut to whole pixels, so 7.9 becomes 7.
        n.view->layout()->setContentsMargins(int(p.left), int(p.top), int(p.right), int(p.bottom));
    }
};

class SizedBoxAdapter : public ContainerAdapter {
public:
    void update(Renderer& r, Element& e, Node& n, bool childrenChanged) override {
        ContainerAdapter::update(r, e, n, childrenChanged);
        const auto& s = static_cast<const SizedBox&>(e.widget());
        // Limits already as given are left alone: clearing and setting them
        // again tells the layouts above that the box changed, and a list row
        // patched with the same box would be laid out again for nothing.
        const QSize min(s.width ? int(*s.width) : 0, s.height ? int(*s.height) : 0);
        // These are the limits the fixed calls below would leave. With only a width of 40, the
        // minimum is 40 by 0 and the maximum 40 by QWIDGETSIZE_MAX: fixed across, free in height.
        const QSize max(s.width ? int(*s.width) : QWIDGETSIZE_MAX, s.height ? int(*s.height) : QWIDGETSIZE_MAX);
        if (n.view->minimumSize() != min || n.view->maximumSize() != max) {
            // Both limits are cleared first because only the given sizes are set afterwards; a box
            // that lost its width would otherwise keep the old one.
            n.view->setMinimumSize(0, 0);
            n.view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            if (s.width) n.view->setFixedWidth(int(*s.width));
            if (s.height) n.view->setFixedHeight(int(*s.height));
        }
        // A first child that has no view counts as no content.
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
        // The cap comes before the conversion: turning an infinite or too large double into an int
        // is undefined in C++.
        auto clampInt = [](double v) { return int(std::min<double>(v, QWIDGETSIZE_MAX)); };
        n.view->setMinimumSize(clampInt(a.minWidth), clampInt(a.minHeight));
        n.view->setMaximumSize(clampInt(a.maxWidth), clampInt(a.maxHeight));
    }
};

class AlignAdapter : public ContainerAdapter {
public:
    // Does not call the base update but fills the box itself each time, as the alignment can
    // change while the children stay the same.
    void update(Renderer&, Element& e, Node& n, bool) override {
        n.view->setLayoutDirection(qtDir(dirOf(e)));
        const Alignment a = static_cast<const Align&>(e.widget()).alignment.resolve(dirOf(e));
        // The alignment is already resolved to real left and right. Without AlignAbsolute Qt would
        // swap the sides again in a right-to-left view.
        Qt::Alignment q = Qt::AlignAbsolute;
        // Only the sign counts: an x of -0.3 puts the child at the left edge just as -1 does.
        q |= a.x < 0 ? Qt::AlignLeft : a.x > 0 ? Qt::AlignRight : Qt::AlignHCenter;
        q |= a.y < 0 ? Qt::AlignTop : a.y > 0 ? Qt::AlignBottom : Qt::AlignVCenter;
        fillBox(static_cast<QBoxLayout*>(n.view->layout()), viewsOf(n), q);
    }
};

class DecoratedAdapter : public Adapter {
public:
    bool reusable(const Element&) const override { return true; }
    QWidget* create(Renderer&, Element&) override {
        auto* w = new BoxView();
        auto* l = setQuietLayout(w, new QVBoxLayout());
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        return w;
    }
    void update(Renderer&, Element& e, Node& n, bool childrenChanged) override {
        const auto& d = static_cast<const DecoratedBox&>(e.widget()).decoration;
        static_cast<BoxView*>(n.view.data())->setDecoration(d);
        // Rounded up so that the content keeps clear of the whole border: a width of 1.5 gives
        // margins of 2.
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
        // At full opacity the effect is removed rather than set to 1, which spares Qt from drawing
        // the view through an effect. Qt deletes the effect it replaces.
        if (o >= 1) {
            n.view->setGraphicsEffect(nullptr);
        } else {
            auto* eff = dynamic_cast<QGraphicsOpacityEffect*>(n.view->graphicsEffect());
            // An effect already in place is reused, so a changing opacity only sets a number. The
            // view owns a new one.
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
        // The flag is written before revealView is called, so that call meets the new value.
        if (auto* holder = dynamic_cast<HolderView*>(n.view.data())) holder->offstage = static_cast<const Offstage&>(e.widget()).offstage;
        revealView(n.view);
    }
};

// Flexible and Positioned: their parent reads them; the view is the child's.
class ParentDataAdapter : public Adapter {
public:
    bool passThrough() const override { return true; }
    bool reusable(const Element&) const override { return true; }
    // No view of its own, in line with passThrough; update therefore has nothing to do.
    QWidget* create(Renderer&, Element&) override { return nullptr; }
    void update(Renderer&, Element&, Node&, bool) override {}
};

// The key is the exact type, so a derived type needs its own entry even where it shares an adapter
// class: Column and Row are handled as Flex, Center as Align.
void addLayoutAdapters(AdapterTable& t) {
    t[std::type_index(typeid(Column))].reset(new FlexAdapter);
    t[std::type_index(typeid(Row))].reset(new FlexAdapter);
    t[std::type_index(typeid(Flex))].reset(new FlexAdapter);
    t[std::type_index(typeid(Wrap))].reset(new WrapAdapter);
    t[std::type_index(typeid(Stack))].reset(new StackAdapter);
    t[std::type_index(typeid(IndexedStack))].reset(new IndexedStackAdapter);
    t[std::type_index(typeid(Positioned))].reset(new ParentDataAdapter);
    t[std::type_index(typeid(Flexible))].reset(new ParentDataAdapter);
    t[std::type_index(typeid(Expanded))].reset(new ParentDataAdapter);
    t[std::type_index(typeid(Padding))].reset(new PaddingAdapter);
    t[std::type_index(typeid(SizedBox))].reset(new SizedBoxAdapter);
    t[std::type_index(typeid(ConstrainedBox))].reset(new ConstrainedAdapter);
    t[std::type_index(typeid(Align))].reset(new AlignAdapter);
    t[std::type_index(typeid(Center))].reset(new AlignAdapter);
    t[std::type_index(typeid(DecoratedBox))].reset(new DecoratedAdapter);
    t[std::type_index(typeid(Opacity))].reset(new OpacityAdapter);
    t[std::type_index(typeid(Offstage))].reset(new OffstageAdapter);
}

}  // namespace tk::qt::renderer_impl
