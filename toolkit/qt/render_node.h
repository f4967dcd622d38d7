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
#include <memory>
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
    // Takes the views of dropped elements out of the window.
    void putAway();
    QWidget* syncElement(Element* e);
    QWidget* cachedView(Element* e);
    renderer_impl::Adapter& adapterFor(const Widget& w);

    Host& host_;
    rt::Clock& clock_;
    std::unordered_map<const Element*, renderer_impl::Node> nodes_;
    renderer_impl::AdapterTable adapters_;
    std::unique_ptr<renderer_impl::Adapter> fallback_;
    std::vector<QPointer<QWidget>> putAway_;  // views of dropped elements, outermost or not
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
