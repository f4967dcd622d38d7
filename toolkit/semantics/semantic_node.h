#pragma once
// What assistive technology (and the tester) learns of a part of the screen:
// a label, a role, a value and a state; hidden subtrees and merged nodes.
#include "toolkit/framework.h"
#include "toolkit/widgets.h"

namespace tk {

enum class SemanticRole { none, button, image, slider, selectable, header, link, textField, progress };

QString roleName(SemanticRole r);

struct SemanticNodeArgs {
    QString label;
    SemanticRole role = SemanticRole::none;
    std::optional<QString> value;  // a slider's or a field's value as text
    std::optional<double> numeric;
    std::optional<bool> selected;
    std::optional<bool> enabled;
    bool hidden = false;  // the subtree is not announced
    bool merge = false;  // the subtree's labels are read as one node
    WidgetPtr child;
    Key key;
};

class SemanticNode : public SingleChildRenderWidget {
public:
    explicit SemanticNode(SemanticNodeArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    void describe(SemanticsData& s) const override;
    SemanticNodeArgs args;
};

// What one node says, after merging.
struct SemanticsInfo {
    QString label;
    SemanticRole role = SemanticRole::none;
    std::optional<QString> value;
    std::optional<double> numeric;
    std::optional<bool> selected;
    std::optional<bool> enabled;
    bool hidden = false;
};

// The information of the node at `e`: its own, plus for a merged node the
// labels of the subtree (in order, joined by ", "). Hidden when it or an
// ancestor hides its subtree.
SemanticsInfo semanticsOf(const Element& e);
// True when an ancestor of `e` (or `e`) hides its subtree from accessibility.
bool semanticsHidden(const Element& e);

}  // namespace tk
