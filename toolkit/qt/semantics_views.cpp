// Semantic nodes are written onto their child's view for Qt accessibility.
#include "toolkit/semantics/semantic_node.h"
#include "toolkit/qt/view_adapter.h"

namespace tk::qt {

namespace semantics_views {

class NodeAdapter : public ViewAdapter {
public:
    bool passThrough() const override { return true; }
    QWidget* create(Element&, rt::Clock&) override { return nullptr; }
    void update(Element& e, QWidget* view, const std::vector<QWidget*>&, bool) override {
        if (!view) return;
        const SemanticsInfo info = semanticsOf(e);
        if (info.hidden) {
            view->setAccessibleName(QString());
            view->setAccessibleDescription(QString());
            return;
        }
        view->setAccessibleName(info.label);
        QStringList desc;
        if (info.role != SemanticRole::none) desc << roleName(info.role);
        if (info.value) desc << *info.value;
        if (info.selected) desc << (*info.selected ? QStringLiteral("selected") : QStringLiteral("not selected"));
        view->setAccessibleDescription(desc.join(QStringLiteral(", ")));
    }
};

[[maybe_unused]] const bool registered = registerView<SemanticNode, NodeAdapter>();

}  // namespace semantics_views

}  // namespace tk::qt
