#pragma once
// The hook through which primitives outside the renderer's core get their Qt
// views: an adapter per widget type, registered once (at load time) and
// picked up by every renderer.
#include "toolkit/framework.h"

#include <QWidget>
#include <typeindex>

namespace tk::qt {

class ViewAdapter {
public:
    virtual ~ViewAdapter();
    // A pass-through adapter shows its only child's view and may annotate it.
    virtual bool passThrough() const { return false; }
    virtual QWidget* create(Element& element, rt::Clock& clock) = 0;
    // `view` is the element's view (the child's one when passing through);
    // `children` the children's views in order.
    virtual void update(Element& element, QWidget* view, const std::vector<QWidget*>& children, bool childrenChanged) = 0;
    // The element is gone: the view must forget it (it is deleted later, or
    // kept for a new row of a lazy list when reusable()).
    virtual void dropped(QWidget* view) { (void)view; }
    // Whether the view may show another element of the same kind later: true
    // only when update() sets all it shows and the view reaches its element
    // through ElementLink (relinked by the renderer).
    virtual bool reusable() const { return false; }
    // A kept view is about to show `element` (before update): forget what
    // belonged to the last one.
    virtual void adopt(Element& element, QWidget* view) {
        (void)element;
        (void)view;
    }
};

void registerViewAdapter(std::type_index type, std::shared_ptr<ViewAdapter> adapter);
const std::vector<std::pair<std::type_index, std::shared_ptr<ViewAdapter>>>& viewAdapters();

// Registers an adapter at load time: static const bool r = registerView<MyWidget, MyAdapter>();
template <typename W, typename A>
bool registerView() {
    registerViewAdapter(std::type_index(typeid(W)), std::make_shared<A>());
    return true;
}

// Puts child views into a single-column layout of `view` (made on first use).
void setChildViews(QWidget* view, const std::vector<QWidget*>& children, const QMargins& margins = {});

}  // namespace tk::qt
