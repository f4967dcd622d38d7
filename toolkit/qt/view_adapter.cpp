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
    while (QLayoutItem* it = l->takeAt(0)) delete it;
    for (QWidget* v : children) {
        if (!v) continue;
        l->addWidget(v);
        revealView(v);
    }
}

}  // namespace tk::qt
