/*
 * Composes the toolkit's controls from simpler widgets and fills in their theme defaults. Buttons
 * resolve colours and sizes and hand them to RawButton; cards, tiles, dividers and dialogs are
 * built from boxes, rows and columns. Switches and checkboxes hold no value of their own: a tap
 * reports the wanted value through onChanged, and the display follows when the owner passes it
 * back. The list tiles that carry them make the same report from a tap on the row. The tooltip is
 * the one control here with state, a flag cleared by a timer.
 */
#include "toolkit/controls.h"
#include "toolkit/render_equal.h"

#include "toolkit/localizations.h"
#include "toolkit/navigator.h"
#include "toolkit/scopes.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"

namespace tk {

// ---------------------------------------------------------------- buttons

bool RawButton::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &RawButton::args); }

// Only the icon kinds report a selected state; for the other kinds the field is left as it was, so
// they are not described as something that can be selected.
void RawButton::describe(SemanticsData& s) const {
    s.button = true;
    s.enabled = enabled();
    if (args.kind == ButtonKind::icon || args.kind == ButtonKind::iconFilled) s.selected = args.selected;
}

// Colours are settled in three passes whose order matters: the defaults of the kind, then the
// style's overrides, then the disabled look, which replaces both. Sizes come from the style or
// from fixed defaults.
WidgetPtr ButtonBase::build(BuildContext& context) const {
    const ThemeData& theme = Theme::of(context);
    const ColorScheme& cs = theme.colorScheme;
    // A long press alone is enough to keep the button enabled.
    const bool enabled = bool(args.onPressed) || bool(args.onLongPress);
    const ButtonStyle& st = args.style;
    Color bg = colors::transparent, fg = cs.primary;
    std::optional<BorderSide> side;
    double padH = 24;
    switch (kind) {
    case ButtonKind::filled:
        bg = cs.primary;
        fg = cs.onPrimary;
        break;
    case ButtonKind::tonal:
        bg = cs.secondaryContainer;
        fg = cs.onSecondaryContainer;
        break;
    case ButtonKind::outlined:
        side = BorderSide{cs.outline, 1};
        break;
    // These kinds keep the transparent background and primary foreground set above and differ only
    // in their narrower padding.
    case ButtonKind::text:
    case ButtonKind::icon:
    case ButtonKind::iconFilled:
        padH = 12;
        break;
    }
    if (st.backgroundColor) bg = *st.backgroundColor;
    if (st.foregroundColor) fg = *st.foregroundColor;
    if (st.side) side = st.side;
    // Taken after the style's foreground is applied, so icons follow it unless the style names an
    // icon colour.
    Color iconColor = st.iconColor.value_or(fg);
    if (!enabled) {
        // Tests the background after the style's override. A button without a fill stays
        // transparent when disabled, even if the style has a disabledBackgroundColor; an outlined
        // button given a backgroundColor counts as filled.
        const bool hasFill = bg.alpha() > 0;
        bg = hasFill ? st.disabledBackgroundColor.value_or(cs.onSurface.withOpacity(0.12)) : colors::transparent;
        fg = st.disabledForegroundColor.value_or(cs.onSurface.withOpacity(0.38));
        iconColor = fg;
        // Only the colour of the outline changes, so its width, and with it the button's shape,
        // stays the same when the button is disabled.
        if (side) side->color = cs.onSurface.withOpacity(0.12);
    }
    TextStyle label = theme.textTheme.labelLarge.merge(TextStyle{.color = fg});
    // The foreground is merged a second time so that a colour inside the style's textStyle can't
    // win over it; otherwise a disabled label could keep its enabled colour.
    if (st.textStyle) label = label.merge(*st.textStyle).merge(TextStyle{.color = fg});
    std::vector<WidgetPtr> parts;
    if (args.icon) parts.push_back(IconTheme({.data = {.color = iconColor, .size = 18}, .child = args.icon}));
    // Flexible lets a long label shrink to the room left beside the icon and end in an ellipsis
    // instead of overflowing the row.
    if (args.child) parts.push_back(Flexible({.child = args.child}));
    const double minH = st.minHeight.value_or(40);
    // Without a style the minimum height of 40 gives a radius of 20, so the ends are round. An
    // icon takes 8 off the padding on both sides: a filled button goes from 24 to 16, a text
    // button from 12 to 4.
    return RawButton({.kind = kind,
                      .background = bg,
                      .foreground = fg,
                      .side = side,
                      .radius = st.radius.value_or(minH / 2),
                      .minWidth = st.minWidth.value_or(64),
                      .minHeight = minH,
                      .padding = st.padding.value_or(EdgeInsets::symmetric(args.icon ? padH - 8 : padH, 0)),
                      .onPressed = args.onPressed,
                      .onLongPress = args.onLongPress,
                      .child = DefaultTextStyle({.style = label,
                                                 .maxLines = 1,
                                                 .overflow = TextOverflow::ellipsis,
                                                 .child = Row({.mainAxisAlignment = MainAxisAlignment::center,
                                                               .mainAxisSize = MainAxisSize::min,
                                                               .spacing = 8,  // between the icon and the label
                                                               .children = std::move(parts)})})});
}

// Resolves its own colours instead of going through ButtonBase, and is enabled by onPressed alone.
// Later steps override earlier ones: the given or selected colour, then the filled pair, then the
// disabled look.
WidgetPtr IconButton::build(BuildContext& context) const {
    const ColorScheme& cs = Theme::of(context).colorScheme;
    const bool selected = args.isSelected.value_or(false);
    const bool enabled = bool(args.onPressed);
    Color fg = args.color.value_or(selected ? cs.primary : cs.onSurfaceVariant);
    Color bg = colors::transparent;
    // A filled button uses the primary pair whether or not it is selected, and args.color has no
    // effect on it.
    if (args.filled) {
        bg = cs.primary;
        fg = cs.onPrimary;
    }
    if (!enabled) {
        fg = cs.onSurface.withOpacity(0.38);
        if (args.filled) bg = cs.onSurface.withOpacity(0.12);
    }
    // Selection without a selectedIcon keeps the normal icon, so then only the colour can show the
    // change.
    WidgetPtr icon = selected && args.selectedIcon ? args.selectedIcon : args.icon;
    return RawButton({.kind = args.filled ? ButtonKind::iconFilled : ButtonKind::icon,
                      .background = bg,
                      .foreground = fg,
                      .radius = 20,
                      .minWidth = 40,
                      .minHeight = 40,
                      .padding = EdgeInsets::all(8),
                      .tooltip = args.tooltip,
                      .selected = selected,
                      .onPressed = args.onPressed,
                      .child = IconTheme({.data = {.color = fg, .size = args.iconSize.value_or(24)}, .child = icon})});
}

WidgetPtr BackButton::build(BuildContext& context) const {
    VoidCallback press = onPressed;
    // The default action holds a ref instead of the context itself, because the press comes long
    // after this build and the element may have left the tree by then; in that case the press does
    // nothing.
    if (!press) press = [ref = context.ref()] {
        if (ref) Navigator::maybePop(*ref);
    };
    return IconButton({.icon = Icon(icons::arrowBack),
                       .onPressed = std::move(press),
                       .tooltip = ToolkitLabels::of(context).backButtonTooltip});
}

// ------------------------------------------------------ cards, tiles, lines

WidgetPtr Card::build(BuildContext& context) const {
    const ColorScheme& cs = Theme::of(context).colorScheme;
    WidgetPtr body = DecoratedBox({.decoration = {.color = args.color.value_or(cs.surfaceContainerLow),
                                                  .border = args.side,
                                                  .borderRadius = BorderRadius::circular(args.radius)},
                                   .child = args.child});
    // The detector goes around the body before the margin is added, so a tap on the margin doesn't
    // count as a tap on the card.
    if (args.onTap) body = GestureDetector({.onTap = args.onTap, .child = body});
    // A zero margin adds no Padding, which saves a widget per card.
    if (args.margin == Insets{}) return body;
    return Padding({.padding = args.margin, .child = body});
}

// Lays out leading, texts and trailing in one row. The enabled flag decides both the look and the
// taps: a disabled tile is dimmed and gets no gesture detector, even if callbacks are given.
WidgetPtr ListTile::build(BuildContext& context) const {
    const ThemeData& theme = Theme::of(context);
    const ColorScheme& cs = theme.colorScheme;
    Color textColor = args.textColor.value_or(args.selected ? cs.primary : cs.onSurface);
    Color iconColor = args.iconColor.value_or(args.selected ? cs.primary : cs.onSurfaceVariant);
    Color subColor = cs.onSurfaceVariant;
    // Comes after the overrides, so a disabled tile is dimmed even when the caller passed its own
    // textColor or iconColor.
    if (!args.enabled) {
        textColor = cs.onSurface.withOpacity(0.38);
        iconColor = textColor;
        subColor = textColor;
    }
    std::vector<WidgetPtr> row;
    if (args.leading) {
        row.push_back(IconTheme({.data = {.color = iconColor, .size = 24}, .child = args.leading}));
        row.push_back(SizedBox({.width = 16}));
    }
    std::vector<WidgetPtr> texts;
    if (args.title)
        texts.push_back(DefaultTextStyle({.style = theme.textTheme.bodyLarge.merge(TextStyle{.color = textColor}),
                                          .child = args.title}));
    if (args.subtitle)
        texts.push_back(DefaultTextStyle({.style = theme.textTheme.bodyMedium.merge(TextStyle{.color = subColor}),
                                          .child = args.subtitle}));
    // The text column is added even when it is empty: being expanded, it takes the free width and
    // pushes the trailing widget to the end.
    row.push_back(Expanded(Column({.crossAxisAlignment = CrossAxisAlignment::stretch,
                                   .mainAxisSize = MainAxisSize::min,
                                   .children = std::move(texts)})));
    if (args.trailing) {
        row.push_back(SizedBox({.width = 16}));
        row.push_back(IconTheme({.data = {.color = iconColor, .size = 24}, .child = args.trailing}));
    }
    // Dense wins over the subtitle: a dense tile has a minimum of 48 with or without one, others
    // 72 with a subtitle and 56 without. It is only a lower limit, so taller content makes the
    // tile grow.
    const double minH = args.dense ? 48 : (args.subtitle ? 72 : 56);
    WidgetPtr tile = ConstrainedBox(
        {.minHeight = minH,
         .child = Padding({.padding = args.contentPadding.value_or(EdgeInsetsDirectional{.start = 16, .top = 8, .end = 24, .bottom = 8}),
                           .child = Row({.children = std::move(row)})})});
    if ((args.onTap || args.onLongPress) && args.enabled)
        tile = GestureDetector({.onTap = args.onTap, .onLongPress = args.onLongPress, .child = tile});
    return tile;
}

WidgetPtr Divider::build(BuildContext& context) const {
    const Color c = args.color.value_or(Theme::of(context).colorScheme.outlineVariant);
    // Centres the line in the given height: height 16 with thickness 1 leaves 7.5 above and below.
    // When the line is thicker than the height, the padding stops at 0 and the divider takes the
    // line's thickness.
    const double pad = std::max(0.0, (args.height - args.thickness) / 2);
    return Padding({.padding = EdgeInsetsDirectional{.start = args.indent, .top = pad, .end = args.endIndent, .bottom = pad},
                    .child = SizedBox({.height = args.thickness, .child = ColoredBox(c)})});
}

// ------------------------------------------------- switches, boxes, radios

void Switch::addDependencies(Element& e) const { e.dependOn<Theme>(); }

// The closure owns copies of the callback and the value, so it stays valid after this widget is
// replaced. Without onChanged the callback is empty, which is how a disabled switch ignores taps.
TapTarget Switch::tapTarget() const {
    VoidCallback t;
    if (args.onChanged) t = [cb = args.onChanged, v = args.value] { cb(!v); };
    return {true, std::move(t), {}};
}

void Checkbox::addDependencies(Element& e) const { e.dependOn<Theme>(); }

// The value a tap asks for. With tristate the cycle is false, true, none and back to false;
// without it true goes straight to false. A box with no value goes to false in both cases.
std::optional<bool> Checkbox::nextValue() const {
    if (!args.value) return false;
    if (*args.value) return args.tristate ? std::optional<bool>() : std::optional<bool>(false);
    return true;
}

TapTarget Checkbox::tapTarget() const {
    VoidCallback t;
    if (args.onChanged) t = [cb = args.onChanged, v = nextValue()] { cb(v); };
    return {true, std::move(t), {}};
}

void RawRadio::addDependencies(Element& e) const { e.dependOn<Theme>(); }

// The row's own tap does the switch's work, so the inner switch is made non-focusable and the tile
// doesn't offer two focus stops for one setting. A missing onChanged disables the tile as well.
WidgetPtr SwitchListTile::build(BuildContext&) const {
    return ListTile({.leading = args.secondary,
                     .title = args.title,
                     .subtitle = args.subtitle,
                     .trailing = Switch({.value = args.value, .onChanged = args.onChanged, .focusable = false}),
                     .onTap = tapTarget().onTap,
                     .enabled = bool(args.onChanged)});
}

TapTarget SwitchListTile::tapTarget() const {
    VoidCallback t;
    if (args.onChanged) t = [cb = args.onChanged, v = args.value] { cb(!v); };
    return {true, std::move(t), {}};
}

WidgetPtr CheckboxListTile::build(BuildContext&) const {
    return ListTile({.title = args.title,
                     .subtitle = args.subtitle,
                     .trailing = Checkbox({.value = args.value, .onChanged = args.onChanged, .tristate = args.tristate, .focusable = false}),
                     .onTap = tapTarget().onTap,
                     .enabled = bool(args.onChanged)});
}

TapTarget CheckboxListTile::tapTarget() const {
    // Borrows the checkbox's own rule through a temporary, so row and box step through the same
    // values. The returned closure holds copies and doesn't refer back to the temporary.
    return Checkbox({.value = args.value, .onChanged = args.onChanged, .tristate = args.tristate}).tapTarget();
}

// ----------------------------------------------------------------- progress

namespace controls_impl {
// Without a value numeric stays unset, so an indeterminate indicator isn't reported as standing at
// some number. An empty label leaves the one already in s.
void describeProgress(const ProgressArgs& a, SemanticsData& s) {
    if (a.value) s.numeric = *a.value;
    if (!a.semanticsLabel.isEmpty()) s.label = a.semanticsLabel;
}
}  // namespace controls_impl

// The theme's colours, and whether the window may move things (an
// indicator without a value turns only then).
void CircularProgressIndicator::addDependencies(Element& e) const {
    e.dependOn<Theme>();
    e.dependOn<MediaQuery>();
}
bool CircularProgressIndicator::sameRender(const RenderWidget& old) const {
    return sameMembers(*this, old, &CircularProgressIndicator::args);
}
void CircularProgressIndicator::describe(SemanticsData& s) const { controls_impl::describeProgress(args, s); }

void LinearProgressIndicator::addDependencies(Element& e) const {
    e.dependOn<Theme>();
    e.dependOn<MediaQuery>();
}
bool LinearProgressIndicator::sameRender(const RenderWidget& old) const {
    return sameMembers(*this, old, &LinearProgressIndicator::args);
}
void LinearProgressIndicator::describe(SemanticsData& s) const { controls_impl::describeProgress(args, s); }

// ------------------------------------------------------------------ tooltip

namespace controls_impl {
// Shows the message over the child for 1.5 seconds after show() is called, which Tooltip::show
// does from outside through the element.
class TooltipState : public State<Tooltip> {
public:
    void show() {
        setState([this] { showing_ = true; });
        timer_ = rt::Timer(context().clock(), rt::milliseconds(1500), [this] { setState([this] { showing_ = false; }); });
    }
    // The timer's callback captures this and calls setState, so it must not fire once the state is
    // gone.
    void dispose() override { timer_.cancel(); }
    WidgetPtr build(BuildContext& ctx) override {
        // Only while the tip shows does the child sit in a stack with it:
        // most tooltips never show one, and a stack is one more view each.
        if (!showing_) return TooltipBox(widget().args.message, widget().args.child);
        const ThemeData& theme = Theme::of(ctx);
        std::vector<WidgetPtr> layers{widget().args.child};
        // Comes after the child in the stack, so the tip is painted over it, at its top start
        // corner.
        layers.push_back(Positioned(
            {.top = 0,
             .start = 0,
             .child = DecoratedBox(
                 {.decoration = {.color = theme.colorScheme.inverseSurface, .borderRadius = BorderRadius::circular(4)},
                  .child = Padding({.padding = EdgeInsets::symmetric(8, 4),
                                    .child = Text(widget().args.message,
                                                  {.style = theme.textTheme.bodySmall.merge(
                                                       TextStyle{.color = theme.colorScheme.onInverseSurface})})})})}));
        return TooltipBox(widget().args.message, Stack({.children = std::move(layers)}));
    }
    bool showing() const { return showing_; }

private:
    bool showing_ = false;
    rt::Timer timer_;
};
}  // namespace controls_impl

std::unique_ptr<StateBase> Tooltip::createState() const { return std::make_unique<controls_impl::TooltipState>(); }

// Finds the tooltip's state behind an element. It returns false, and changes nothing, when the
// element isn't stateful or its state belongs to another widget, so a caller can try it on
// elements of unknown type.
bool Tooltip::show(Element& e) {
    auto* se = dynamic_cast<StatefulElement*>(&e);
    auto* st = se ? dynamic_cast<controls_impl::TooltipState*>(se->state()) : nullptr;
    if (!st) return false;
    st->show();
    return true;
}

// ------------------------------------------------------------------ dialogs

WidgetPtr AlertDialog::build(BuildContext& context) const {
    const ThemeData& theme = Theme::of(context);
    const ColorScheme& cs = theme.colorScheme;
    std::vector<WidgetPtr> parts;
    if (args.title) {
        parts.push_back(DefaultTextStyle({.style = theme.textTheme.headlineSmall, .child = args.title}));
        parts.push_back(SizedBox({.height = 16}));
    }
    if (args.content) {
        // In a window too low for it, the message scrolls between the title
        // and the buttons, which stay in reach.
        parts.push_back(Flexible({.child = SingleChildScrollView({.child = DefaultTextStyle(
                                      {.style = theme.textTheme.bodyMedium.merge(TextStyle{.color = cs.onSurfaceVariant}),
                                       .child = args.content})})}));
    }
    // The gap belongs to the buttons, so a dialog without actions has no empty strip at its
    // bottom. Buttons too wide for one line wrap to the next.
    if (!args.actions.empty()) {
        parts.push_back(SizedBox({.height = 24}));
        parts.push_back(Wrap({.spacing = 8, .runSpacing = 8, .alignment = MainAxisAlignment::end, .children = args.actions}));
    }
    return Semantics(
        {.label = ToolkitLabels::of(context).alertDialogLabel,
         .child = Padding(
             {.padding = EdgeInsets::symmetric(40, 24),
              .child = ConstrainedBox(
                  {.minWidth = 280,
                   .maxWidth = 560,
                   .child = DecoratedBox(
                       {.decoration = {.color = cs.surfaceContainerHigh, .borderRadius = BorderRadius::circular(28)},
                        .child = Padding({.padding = EdgeInsets::all(24),
                                          .child = Column({.crossAxisAlignment = CrossAxisAlignment::stretch,
                                                           .mainAxisSize = MainAxisSize::min,
                                                           .children = std::move(parts)})})})})})});
}

}  // namespace tk

namespace tk {

bool Switch::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Switch::args); }
bool Checkbox::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &Checkbox::args); }
bool RawRadio::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &RawRadio::args); }
// Only the message is compared here, so a new child alone doesn't count as a change to this box's
// own rendering.
bool TooltipBox::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &TooltipBox::message); }

}  // namespace tk
