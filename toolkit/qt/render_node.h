#pragma once
// Inside the renderer: the node kept for each primitive, the adapter that
// creates and patches one kind of view, and the helpers adapters share. The
// adapters of each family live in a file of their own (adapters_*.cpp) and
// add themselves to the renderer's table in their add...Adapters function.
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/tk.h"

#include <QBoxLayout>
#include <QPointer>
#include <QSet>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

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
    // The lazy list this view is part of a row of (null outside lists): when
    // the row goes, its views may be kept for a new row of the same shape.
    const Element* list = nullptr;
    // The views were taken over from a row that went: patched in full once.
    bool adopted = false;
};

// The views of a row that left a lazy list, kept for a new row of the same
// shape: one entry per primitive, children in order.
struct Kept {
    std::size_t type = 0;  // of the primitive's widget
    std::size_t shape = 0;  // 1: no view here
    bool reusable = false;
    bool owned = true;
    QPointer<QWidget> view;
    std::vector<Kept> children;  // an entry without a view where a child showed none
    // The view this part shows: its own, or its child's when it passes through.
    QWidget* shown() const { return owned ? view.data() : (children.empty() ? nullptr : children.front().shown()); }
};

class Adapter;
using AdapterTable = std::unordered_map<std::type_index, std::unique_ptr<Adapter>>;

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
    // The element a view shows (null for views the renderer did not make).
    const Element* elementOfView(const QWidget* v) const {
        for (const auto& [e, n] : nodes_)
            if (n.owned && n.view == v) return e;
        return nullptr;
    }
    rt::Clock& clock() { return clock_; }
    Host& host() { return host_; }
    // The view that shows an element: its own, or that of the first primitive below it.
    QWidget* viewShowing(Element* e) { return cachedView(e); }

    // How the host paces its frames: a frame asked for from inside another
    // follows at once only a few times in a row, and a frame that left a
    // build for the next one leaves its layout pass to that one.
    struct Pace {
        bool drawing = false;  // a frame is being drawn
        int chained = 0;       // frames in a row asked for while one was drawn
        int settlesPut = 0;    // frames in a row whose layout pass was left to the next
        std::vector<QPointer<QWidget>> waiting;  // views shown in those frames, not laid out yet
    };
    Pace pace;

private:
    // Takes the views of dropped elements out of the window; keeps those of
    // rows that left a lazy list for new rows of the same shape.
    void putAway();
    // Takes views out of the window and deletes them, all at once: the
    // outermost of what went (none inside another).
    void leave(const std::vector<QWidget*>& tops);
    // `list`: the lazy list whose row `e` is part of (null outside lists);
    // `parentFresh`: the view above is being made in this pass.
    QWidget* syncElement(Element* e, const Element* list, bool parentFresh);
    // Hands the kept views of a row of the same shape to the new row `e`.
    bool adoptRow(Element* e, const Element* list);
    void adoptInto(Element* e, renderer_impl::Kept& k, const Element* list);
    // The shape of the row below `e`; nullopt when a part of it cannot be kept.
    std::optional<std::size_t> shapeOf(Element* e);
    // Whether the kept views `k` have the very form of the primitives below `e`.
    bool fits(Element* e, const renderer_impl::Kept& k);
    void forgetList(const Element* list);
    QWidget* cachedView(Element* e);
    renderer_impl::Adapter& adapterFor(const Widget& w) { return *factsOf(w).adapter; }
    // What the renderer needs of a kind of primitive, looked up once per kind:
    // its adapter, and the hash of its type that kept rows are matched by
    // (hashing a type hashes its name).
    struct TypeFacts {
        renderer_impl::Adapter* adapter = nullptr;
        std::size_t hash = 0;
    };
    const TypeFacts& factsOf(const Widget& w);

    Host& host_;
    rt::Clock& clock_;
    std::unordered_map<const Element*, renderer_impl::Node> nodes_;
    renderer_impl::AdapterTable adapters_;
    // By the address of the type's description (one type may have more than
    // one, each looked up once).
    std::unordered_map<const std::type_info*, TypeFacts> facts_;
    std::unique_ptr<renderer_impl::Adapter> fallback_;
    std::vector<QPointer<QWidget>> putAway_;  // views of dropped elements, outermost or not
    // What dropped elements showed, until the next patch: a parent's entry
    // takes in its children's, so the ones left are the tops of what went.
    std::unordered_map<const Element*, std::pair<const Element*, renderer_impl::Kept>> droppedParts_;
    // Per lazy list, the views of rows that left it, oldest first.
    struct ListPool {
        std::vector<renderer_impl::Kept> rows;
        std::size_t views = 0;
    };
    std::unordered_map<const Element*, ListPool> pools_;
    // Rows kept in this patch, put out of sight after it unless taken by a new row.
    std::vector<QPointer<QWidget>> parkAfterSync_;
    // While a primitive's children are patched: the view their views go into.
    QWidget* placingInto_ = nullptr;
    // While a child is patched: the view that stood at its place before.
    QWidget* slotWas_ = nullptr;
    QSet<const QWidget*> adoptedTops_;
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
    // Whether a view made for one element may show another of the same kind
    // once the first is gone (a lazy list's rows): true only when update()
    // sets all it shows and the view reaches its element through ElementLink.
    virtual bool reusable(const Element&) const { return false; }
    // Whether update() always writes the view's accessible name itself (else
    // a kept view's name is cleared before it shows another element).
    virtual bool namesView() const { return false; }
    // A kept view is about to show `e`: forget what belonged to the last one.
    virtual void adopt(Element& e, QWidget* view) {
        (void)e;
        (void)view;
    }
};

Qt::LayoutDirection qtDir(TextDirection d);
// The text direction at an element (read here: the core knows no scope).
TextDirection dirOf(const Element& e);
// A plain container whose layout holds the children one above the other.
QWidget* newContainer();
// Puts `views` into a box layout in order, keeping the widgets themselves.
void fillBox(QBoxLayout* l, const std::vector<QWidget*>& views, Qt::Alignment align = {});
std::vector<QWidget*> viewsOf(const Node& n);
// The element behind a weak reference, null once it left the tree.
inline Element* elementOf(const ContextRef& ref) {
    BuildContext* c = ref.get();
    return c ? &detail::elementOf(*c) : nullptr;
}

class ContainerAdapter : public Adapter {
public:
    QWidget* create(Renderer&, Element&) override { return newContainer(); }
    bool reusable(const Element&) const override { return true; }
    void update(Renderer&, Element& e, Node& n, bool childrenChanged) override {
        n.view->setLayoutDirection(qtDir(dirOf(e)));
        if (childrenChanged) fillBox(static_cast<QBoxLayout*>(n.view->layout()), viewsOf(n));
    }
};

// The families of adapters.
void addLayoutAdapters(AdapterTable& t);
void addTextAdapters(AdapterTable& t);
void addInputAdapters(AdapterTable& t);
void addControlAdapters(AdapterTable& t);
void addScrollAdapters(AdapterTable& t);

}  // namespace renderer_impl

}  // namespace tk::qt
