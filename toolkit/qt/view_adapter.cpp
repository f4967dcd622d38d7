#include "toolkit/qt/view_adapter.h"

#include "toolkit/qt/views.h"

#include <QBoxLayout>

namespace tk::qt {

ViewAdapter::~ViewAdapter() = default;

namespace {
std::vector<std::pair<std::type_index, std::shared_ptr<ViewAdapter>>>& registry() {
    static std::vector<std::pair<std::type_index, std::shared_ptr<ViewAdapter>>> r;
    return r;
}
}  // namespace

void registerViewAdapter(std::type_index type, std::shared_ptr<ViewAdapter> adapter) {
    registry().emplace_back(type, std::move(adapter));
}

const std::vector<std::pair<std::type_index, std::shared_ptr<ViewAdapter>>>& viewAdapters() { return registry(); }

void setChildViews(QWidget* view, const std::vector<QWidget*>& children, const QMargins& margins) {
    auto* l = static_cast<QBoxLayout*>(view->layout());
    if (!l) {
        l = setQuietLayout(view, new QVBoxLayout());
        l->setSpacing(0);
    }
    l->setContentsMargins(margins);
    // The same children in the same order keep their places: taking them out
    // and putting them back would lay the view out again and ask Qt to show
    // each of them again later.
    bool same = true;
    int at = 0;
    for (QWidget* v : children) {
        if (!v) continue;
        QLayoutItem* it = l->itemAt(at++);
        if (!it || it->widget() != v) same = false;
    }
    if (same && at == l->count()) {
        for (QWidget* v : children)
            if (v) revealView(v);
        return;
    }
    while (QLayoutItem* it = l->takeAt(0)) delete it;
    for (QWidget* v : children) {
        if (!v) continue;
        l->addWidget(v);
        revealView(v);
    }
}

}  // namespace tk::qt
