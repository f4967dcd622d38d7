#pragma once
// Search fields, expansion tiles and selectable tiles.
#include "toolkit/controls.h"
#include "toolkit/text_field.h"
#include "toolkit/themes/component_themes.h"

namespace tk {

struct SearchFieldArgs {
    std::shared_ptr<TextEditingController> controller;  // its own when none
    QString hint;  // the toolkit's "Search" label when empty
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    bool autofocus = false;
    Key key;
};

// A rounded search line with a search icon and, once typed in, a clear button.
class SearchField : public StatefulWidget {
public:
    explicit SearchField(SearchFieldArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    SearchFieldArgs args;
};

struct ExpansionTileArgs {
    WidgetPtr leading;
    WidgetPtr title;
    WidgetPtr subtitle;
    std::vector<WidgetPtr> children;
    bool initiallyExpanded = false;
    std::function<void(bool)> onExpansionChanged;
    bool maintainState = false;  // keep the children mounted while closed
    Key key;
};

// A tile that opens to show its children below it.
class ExpansionTile : public StatefulWidget {
public:
    explicit ExpansionTile(ExpansionTileArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    ExpansionTileArgs args;
};

struct SelectableTileArgs {
    WidgetPtr leading;
    WidgetPtr title;
    WidgetPtr subtitle;
    bool selected = false;
    std::function<void(bool)> onChanged;  // none: disabled
    Key key;
};

// A tile that is on or off; selected ones are tinted and carry a check mark.
class SelectableTile : public StatelessWidget {
public:
    explicit SelectableTile(SelectableTileArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    TapTarget tapTarget() const override {
        if (!args.onChanged) return {true, {}, {}};
        return {true, [cb = args.onChanged, s = args.selected] { cb(!s); }, {}};
    }
    void describe(SemanticsData& s) const override {
        s.selected = args.selected;
        s.enabled = bool(args.onChanged);
        s.button = true;
    }
    SelectableTileArgs args;
};

}  // namespace tk
