/*
 * Builds what is announced for an element from the element tree as it stands at the call; nothing
 * is cached. semanticsOf lets the widget describe itself into a fresh SemanticsData, copies that
 * over, and asks semanticsHidden, which climbs the parents. For a merging SemanticNode it then
 * walks down the subtree and replaces the label with the gathered one.
 */
#include "toolkit/semantics/semantic_node.h"
#include "toolkit/render_equal.h"

namespace tk {

QString roleName(SemanticRole r) {
    switch (r) {
    case SemanticRole::button: return QStringLiteral("button");
    case SemanticRole::image: return QStringLiteral("image");
    case SemanticRole::slider: return QStringLiteral("slider");
    case SemanticRole::selectable: return QStringLiteral("selectable");
    case SemanticRole::header: return QStringLiteral("header");
    case SemanticRole::link: return QStringLiteral("link");
    case SemanticRole::textField: return QStringLiteral("text field");
    case SemanticRole::progress: return QStringLiteral("progress");
    case SemanticRole::none: break;
    }
    return {};
}

// An empty label or an unset optional leaves what s already holds, while button and hidden are
// overwritten on each call.
void SemanticNode::describe(SemanticsData& s) const {
    if (!args.label.isEmpty()) s.label = args.label;
    if (args.value) s.value = args.value;
    if (args.numeric) s.numeric = args.numeric;
    if (args.selected) s.selected = args.selected;
    if (args.enabled) s.enabled = args.enabled;
    s.button = args.role == SemanticRole::button;
    s.hidden = args.hidden;
}

bool semanticsHidden(const Element& e) {
    for (const Element* p = &e; p; p = p->parent()) {
        if (const auto* n = dynamic_cast<const SemanticNode*>(&p->widget()); n && n->args.hidden) return true;
        // excludeSemantics covers only what lies below the Semantics widget, so e itself is
        // skipped here; a hidden SemanticNode counts for itself too.
        if (p != &e)
            if (const auto* s = dynamic_cast<const Semantics*>(&p->widget()); s && s->args.excludeSemantics) return true;
    }
    return false;
}

SemanticsInfo semanticsOf(const Element& e) {
    SemanticsInfo info;
    SemanticsData d;
    e.widget().describe(d);
    info.label = d.label.value_or(QString());
    info.value = d.value;
    info.numeric = d.numeric;
    info.selected = d.selected;
    info.enabled = d.enabled;
    info.hidden = semanticsHidden(e);
    if (const auto* n = dynamic_cast<const SemanticNode*>(&e.widget())) {
        info.role = n->args.role;
        if (n->args.merge) {
            QStringList parts;
            if (!n->args.label.isEmpty()) parts << n->args.label;
            // Depth first, parent before children. A return leaves only the call for this child:
            // its whole branch is dropped and its siblings still follow.
            std::function<void(const Element*)> walk = [&](const Element* x) {
                x->visitChildren([&](Element* c) {
                    if (const auto* h = dynamic_cast<const SemanticNode*>(&c->widget()); h && h->args.hidden) return;
                    if (const auto* s = dynamic_cast<const Semantics*>(&c->widget()); s && s->args.excludeSemantics) return;
                    SemanticsData cd;
                    c->widget().describe(cd);
                    // Equal texts are taken once: labels "Save", "Save", "Draft" give "Save,
                    // Draft".
                    if (cd.label && !cd.label->isEmpty() && !parts.contains(*cd.label)) parts << *cd.label;
                    walk(c);
                });
            };
            walk(&e);
            info.label = parts.join(QStringLiteral(", "));
        }
    } else if (d.button) {
        // Other widgets can only report a button; the remaining roles need a SemanticNode.
        info.role = SemanticRole::button;
    }
    return info;
}

}  // namespace tk

namespace tk {

bool SemanticNode::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &SemanticNode::args); }

}  // namespace tk
