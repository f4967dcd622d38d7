/*
 * Builds three ready-made controls out of simpler widgets, with colours taken from the theme. The
 * search field and the expansion tile keep state between builds: whether the text is empty, and
 * whether the tile is open. Taps and text changes update that state through setState, which leads
 * to a new build, and the owner is told by callback. The selectable tile keeps nothing itself; it
 * draws the selection it was given and reports the opposite value when tapped.
 */
#include "toolkit/controls/tiles.h"

#include "toolkit/localizations.h"
#include "toolkit/paint/shapes.h"

namespace tk {

namespace {
const IconData kSearch{0xE8B6};
const IconData kExpandMore{0xE5CF};
const IconData kExpandLess{0xE5CE};

// Holds the controller the field edits and a listener on it. The listener is what makes the clear
// button come and go, also when the owner changes the text through a shared controller.
class SearchFieldState : public State<SearchField> {
public:
    void initState() override {
        ctl_ = widget().args.controller ? widget().args.controller : std::make_shared<TextEditingController>();
        slot_.listen(ctl_.get(), [this] {
            // Rebuilds only when the text turns empty or stops being empty. Typing "a" into an
            // empty field rebuilds; going on to "ab" does not, since the clear button is already
            // there.
            if (ctl_->text().isEmpty() != empty_) setState([this] { empty_ = ctl_->text().isEmpty(); });
        });
        // Set without setState, as the first build is still to come; a controller that arrives
        // with text shows the clear button at once.
        empty_ = ctl_->text().isEmpty();
    }
    // The owner may hold the controller longer than this state lives, so the listener, which
    // captures this, must go first.
    void dispose() override { slot_.cancel(); }
    WidgetPtr build(BuildContext& ctx) override {
        const SearchFieldTheme th = SearchFieldTheme::of(ctx);
        const auto& labels = ToolkitLabels::of(ctx);
        const auto& a = widget().args;
        // Copies for the button's closure, so that it holds the controller and the callback itself
        // and does not reach through this state.
        auto ctl = ctl_;
        auto changed = a.onChanged;
        WidgetPtr clear = empty_ ? WidgetPtr()
                                 : WidgetPtr(IconButton({.icon = Icon(icons::close, {.size = 20, .color = th.icon}),
                                                         .onPressed = [ctl, changed] {
                                                             ctl->clear();
                                                             // Called after the text is cleared, so a callback
                                                             // that reads the controller finds it empty too.
                                                             if (changed) changed(QString());
                                                         },
                                                         .tooltip = labels.closeButtonLabel,
                                                         .key = "search-clear"}));
        return ShapedBox({.shape = th.shape,
                          .color = th.fill,
                          .padding = EdgeInsetsDirectional{.start = 12, .end = 4},
                          .child = Row({.children = {Icon(kSearch, {.size = 22, .color = th.icon}), SizedBox({.width = 8}),
                                                     Expanded(TextField({.controller = ctl,
                                                                         .decoration = {.hintText = a.hint.isEmpty() ? labels.searchFieldLabel : a.hint,
                                                                                        .border = false},
                                                                         .textInputAction = TextInputAction::search,
                                                                         .style = th.textStyle.merge({.color = th.foreground}),
                                                                         .autofocus = a.autofocus,
                                                                         .onChanged = a.onChanged,
                                                                         .onSubmitted = a.onSubmitted})),
                                                     clear}})});
    }

private:
    std::shared_ptr<TextEditingController> ctl_;
    ListenerSlot slot_;
    bool empty_ = true;
};

// Open or closed lives here, so it survives rebuilds of the owner; initiallyExpanded is read once,
// when the state starts.
class ExpansionTileState : public State<ExpansionTile> {
public:
    void initState() override { open_ = widget().args.initiallyExpanded; }
    WidgetPtr build(BuildContext& ctx) override {
        const ExpansionTileTheme th = ExpansionTileTheme::of(ctx);
        const auto& a = widget().args;
        std::vector<WidgetPtr> parts{ListTile({.leading = a.leading,
                                               .title = a.title,
                                               .subtitle = a.subtitle,
                                               .trailing = Icon(open_ ? kExpandLess : kExpandMore, {.color = th.icon}),
                                               .onTap = [this] {
                                                   setState([this] { open_ = !open_; });
                                                   // Runs after the flip, so the callback gets the new
                                                   // value: tapping a closed tile reports true. The
                                                   // callback is looked up at the time of the tap, not
                                                   // captured at build.
                                                   if (widget().args.onExpansionChanged) widget().args.onExpansionChanged(open_);
                                               },
                                               .key = "expansion-header"})};
        // With maintainState a closed tile still builds its children, but offstage; without it
        // they are left out and their state goes with them. The Offstage wrapper is there when
        // open as well, so the children keep the same place in the tree as the tile opens and
        // closes.
        if (open_ || a.maintainState)
            parts.push_back(Offstage({.offstage = !open_,
                                      .child = Padding({.padding = th.childrenPadding,
                                                        .child = Column({.crossAxisAlignment = CrossAxisAlignment::stretch,
                                                                         .mainAxisSize = MainAxisSize::min,
                                                                         .children = a.children})})}));
        return DecoratedBox({.decoration = {.color = open_ ? th.background : th.collapsedBackground},
                             .child = Column({.crossAxisAlignment = CrossAxisAlignment::stretch, .mainAxisSize = MainAxisSize::min,
                                              .children = std::move(parts)})});
    }
    bool open_ = false;
};
}  // namespace

std::unique_ptr<StateBase> SearchField::createState() const { return std::make_unique<SearchFieldState>(); }
std::unique_ptr<StateBase> ExpansionTile::createState() const { return std::make_unique<ExpansionTileState>(); }

WidgetPtr SelectableTile::build(BuildContext& context) const {
    const auto& cs = Theme::of(context).colorScheme;
    // The same target that the widget reports to others, so a tap here and one made through
    // tapTarget() act alike. Without onChanged its onTap is empty. The tile changes only when the
    // owner builds it again with the new selected value.
    const TapTarget t = tapTarget();
    return ShapedInk({.shape = ShapeBorder::rounded(12),
                      .onTap = t.onTap,
                      .child = ShapedBox({.shape = ShapeBorder::rounded(12, args.selected ? std::optional<BorderSide>(BorderSide{cs.primary, 1.5}) : std::nullopt),
                                          .color = args.selected ? cs.secondaryContainer : colors::transparent,
                                          .child = ListTile({.leading = args.leading,
                                                             .title = args.title,
                                                             .subtitle = args.subtitle,
                                                             .trailing = args.selected ? WidgetPtr(Icon(icons::check, {.color = cs.primary})) : WidgetPtr(),
                                                             .enabled = bool(args.onChanged),
                                                             .selected = args.selected})})});
}

}  // namespace tk
