// Semantic nodes are written onto their child's view for Qt accessibility:
// the name and description, and, through an accessible interface of our own,
// the role, the state (selected, disabled, hidden) and a slider's value.
#include "toolkit/qt/semantics_views.h"

#include "toolkit/qt/view_adapter.h"
#include "toolkit/semantics/semantic_node.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace tk::qt {

namespace semantics_views {

// Dynamic properties of a view that carries a semantic node.
constexpr const char* kRole = "tkSemanticRole";
// Each of these properties is either present with a value or absent, and absent means the node
// said nothing. Setting an invalid QVariant removes a dynamic property, which is how update()
// below withdraws a statement.
constexpr const char* kSelected = "tkSemanticSelected";
constexpr const char* kEnabled = "tkSemanticEnabled";
constexpr const char* kNumeric = "tkSemanticNumeric";
constexpr const char* kValue = "tkSemanticValue";
constexpr const char* kHidden = "tkSemanticHidden";

// A view without the property reads as none, the same as a stored none. Code that must tell the
// two apart tests the property's validity instead, as factory() does.
SemanticRole roleOf(const QObject* o) {
    const QVariant v = o->property(kRole);
    return v.isValid() ? SemanticRole(v.toInt()) : SemanticRole::none;
}

// The node's role, state and value are read from the view's properties each
// time, so an interface made once stays right when the node changes.
class SemanticAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SemanticAccessible(QWidget* w) : QAccessibleWidget(w) {}

    // Hidden wins over any stored role, so a hidden button reports NoRole.
    QAccessible::Role role() const override {
        if (widget()->property(kHidden).toBool()) return QAccessible::NoRole;
        return accessibleRole(roleOf(widget()));
    }
    // Starts from the widget's own state. A stored kEnabled of true does not clear a disabled flag
    // the widget itself already has; only a stored false adds one.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QWidget* w = widget();
        if (w->property(kHidden).toBool()) s.invisible = true;
        if (const QVariant e = w->property(kEnabled); e.isValid() && !e.toBool()) s.disabled = true;
        const QVariant sel = w->property(kSelected);
        // Either the role or a stated selection makes the view selectable. With the selectable
        // role and no stated selection, the invalid variant converts to false: selectable, not
        // selected.
        if (roleOf(w) == SemanticRole::selectable || sel.isValid()) {
            s.selectable = true;
            s.selected = sel.toBool();
        }
        if (roleOf(w) == SemanticRole::textField) s.editable = true;
        if (roleOf(w) == SemanticRole::image || roleOf(w) == SemanticRole::progress || roleOf(w) == SemanticRole::header)
            s.readOnly = true;
        return s;
    }
    // Only the value text comes from a property. Name and description go through the base class,
    // which reads the accessible name and description that update() sets on the widget.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return widget()->property(kValue).toString();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The value interface is offered only while a number is stored. This is checked at each
        // request, so a node can gain or lose its number without a new interface object.
        if (t == QAccessible::ValueInterface && widget()->property(kNumeric).isValid())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    // The value is shown, not set, through assistive technology.
    QVariant currentValue() const override { return widget()->property(kNumeric); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return {}; }
    QVariant minimumValue() const override { return {}; }
    QVariant minimumStepSize() const override { return {}; }
};

// Null declines the object, so Qt falls back to its other factories and a plain widget keeps its
// standard interface. A returned interface belongs to Qt's cache.
QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w || !w->property(kRole).isValid()) return nullptr;
    return new SemanticAccessible(w);
}

// The static initialiser runs once, so update() can call this every time at no real cost.
void installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

class NodeAdapter : public ViewAdapter {
public:
    bool passThrough() const override { return true; }
    bool reusable() const override { return true; }
    QWidget* create(Element&, rt::Clock&) override { return nullptr; }
    void update(Element& e, QWidget* view, const std::vector<QWidget*>&, bool) override {
        if (!view) return;
        installFactory();
        // A hidden node without a role still counts as ours: kRole then holds the number of none,
        // which is valid, so factory() accepts the view and role() can answer NoRole.
        const SemanticsInfo info = semanticsOf(e);
        // A node without a role leaves the view's own role (a button stays one).
        const bool ours = info.role != SemanticRole::none || info.hidden;
        // Read before the writes below, which overwrite the evidence of whether the view was ours
        // until now.
        const bool had = view->property(kRole).isValid();
        view->setProperty(kRole, ours ? QVariant(int(info.role)) : QVariant());
        view->setProperty(kHidden, ours && info.hidden ? QVariant(true) : QVariant());
        view->setProperty(kSelected, ours && info.selected ? QVariant(*info.selected) : QVariant());
        view->setProperty(kEnabled, ours && info.enabled ? QVariant(*info.enabled) : QVariant());
        view->setProperty(kNumeric, ours && info.numeric ? QVariant(*info.numeric) : QVariant());
        view->setProperty(kValue, ours && info.value ? QVariant(*info.value) : QVariant());
        // The properties must already be written here, because the query may create the interface
        // through factory(). One just created is of the right kind and stays; a cached one of the
        // other kind is dropped. For example, a plain interface on a view that is now ours gives
        // false != true and is deleted.
        if (ours != had) {
            // The interface Qt keeps for the view is made again at the next query.
            if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(view);
                i && (dynamic_cast<SemanticAccessible*>(i) != nullptr) != ours)
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
        }
        // Clears what an earlier update may have written, so no old label stays on a view that has
        // become hidden.
        if (info.hidden) {
            view->setAccessibleName(QString());
            view->setAccessibleDescription(QString());
            return;
        }
        view->setAccessibleName(info.label);
        QStringList desc;
        // These tests look at the node directly, not at whether it is ours, so a value or
        // selection without a role still reaches the description. A value of "3" with selected
        // false and no role gives "3, not selected".
        if (info.role != SemanticRole::none) desc << roleName(info.role);
        if (info.value) desc << *info.value;
        if (info.selected) desc << (*info.selected ? QStringLiteral("selected") : QStringLiteral("not selected"));
        view->setAccessibleDescription(desc.join(QStringLiteral(", ")));
        if (QAccessible::isActive()) {
            QAccessibleEvent ev(view, QAccessible::StateChanged);
            QAccessible::updateAccessibility(&ev);
        }
    }
};

// Registration happens as a side effect of initialising this constant during static
// initialisation; nothing reads the constant afterwards.
[[maybe_unused]] const bool registered = registerView<SemanticNode, NodeAdapter>();

}  // namespace semantics_views

// There is no default case, so a compiler that checks enum switches can point out a new role left
// unmapped. None, or a number outside the enum, ends at Client.
QAccessible::Role accessibleRole(SemanticRole r) {
    switch (r) {
    case SemanticRole::button: return QAccessible::Button;
    case SemanticRole::image: return QAccessible::Graphic;
    case SemanticRole::slider: return QAccessible::Slider;
    case SemanticRole::selectable: return QAccessible::ListItem;
    case SemanticRole::header: return QAccessible::Heading;
    case SemanticRole::link: return QAccessible::Link;
    case SemanticRole::textField: return QAccessible::EditableText;
    case SemanticRole::progress: return QAccessible::ProgressBar;
    case SemanticRole::none: break;
    }
    return QAccessible::Client;
}

}  // namespace tk::qt
