/*
 * Declares controls that hold no chosen value of their own: an Args struct carries the current
 * value and the callbacks, the widget class keeps that struct, and a change shows when the owner
 * rebuilds with new arguments. Composed controls produce their look in build, down to primitives
 * such as RawRadio, which compare themselves through sameRender. Beside the look, tapTarget gives
 * what a tap runs and describe fills the semantics, so the two have to agree on when a control is
 * enabled. That is decided mostly by whether a callback is set: an empty one means disabled. The
 * radio templates are defined here in full because they depend on the caller's value type.
 */
#pragma once
// Material-style controls: buttons, cards, list tiles, dividers, switches,
// checkboxes, radios, progress indicators, tooltips and dialogs.
#include "toolkit/widgets.h"

namespace tk {

// ---------------------------------------------------------------- buttons

enum class ButtonKind { filled, tonal, outlined, text, icon, iconFilled };

// Overrides of a button's look; unset fields come from the theme.
struct ButtonStyle {
    std::optional<Color> backgroundColor, foregroundColor, iconColor;
    std::optional<Color> disabledBackgroundColor, disabledForegroundColor;
    std::optional<BorderSide> side;
    std::optional<double> radius;
    std::optional<double> minWidth, minHeight;
    std::optional<Insets> padding;
    std::optional<TextStyle> textStyle;
    // Compares field by field, and a field added later joins in by itself. An unset field differs
    // from a set one, even when the set value is the same as the theme's.
    bool operator==(const ButtonStyle&) const = default;
};

// The primitive the renderer shows as a push button. The child already
// carries the resolved colours (through DefaultTextStyle and IconTheme).
struct RawButtonArgs {
    ButtonKind kind = ButtonKind::filled;
    Color background, foreground;
    std::optional<BorderSide> side;
    double radius = 20;
    double minWidth = 64, minHeight = 40;
    Insets padding;
    QString tooltip;
    bool selected = false;
    // The two callbacks also decide whether the button counts as enabled; there is no separate
    // flag to keep in step with them.
    VoidCallback onPressed;
    VoidCallback onLongPress;
    WidgetPtr child;
    Key key;
};

class RawButton : public SingleChildRenderWidget {
public:
    // The base is initialised before args, so it copies key and child while a is still whole; only
    // then is a moved from. The child is therefore held twice, by the base and in args.
    explicit RawButton(RawButtonArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    // A long press alone is enough: with onPressed empty and onLongPress set, the button is still
    // enabled. ButtonBase::describe applies the same test, and the two should change together.
    bool enabled() const { return bool(args.onPressed) || bool(args.onLongPress); }
    bool sameRender(const RenderWidget& old) const override;
    TapTarget tapTarget() const override { return {true, args.onPressed, args.onLongPress}; }
    void describe(SemanticsData& s) const override;
    RawButtonArgs args;
};

struct ButtonArgs {
    VoidCallback onPressed;  // none: the button is disabled
    VoidCallback onLongPress;
    WidgetPtr icon;  // shown before the label
    WidgetPtr child;  // the label
    // Only the fields that differ from the theme need setting.
    ButtonStyle style;
    Key key;
};

// The shared part of the text buttons: resolves the theme's colours.
class ButtonBase : public StatelessWidget {
public:
    ButtonBase(ButtonKind kind, ButtonArgs a) : StatelessWidget(a.key), kind(kind), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    // Hands out both callbacks as they are. For a disabled button they are empty, while the
    // leading true stays, so the button remains a tap target that does nothing.
    TapTarget tapTarget() const override { return {true, args.onPressed, args.onLongPress}; }
    void describe(SemanticsData& s) const override {
        s.button = true;
        s.enabled = bool(args.onPressed) || bool(args.onLongPress);
    }
    // Not const, because FilledButton::tonal changes it after construction.
    ButtonKind kind;
    ButtonArgs args;
};

class FilledButton : public ButtonBase {
public:
    explicit FilledButton(ButtonArgs a) : ButtonBase(ButtonKind::filled, std::move(a)) {}
    // The softer, secondary-container filled button.
    static FilledButton tonal(ButtonArgs a) {
        // The constructor only stores the kind, and build reads the widget later, so switching the
        // kind here is enough. The result is still of type FilledButton, not a type of its own.
        FilledButton b(std::move(a));
        b.kind = ButtonKind::tonal;
        return b;
    }
};

class OutlinedButton : public ButtonBase {
public:
    explicit OutlinedButton(ButtonArgs a) : ButtonBase(ButtonKind::outlined, std::move(a)) {}
};

class TextButton : public ButtonBase {
public:
    explicit TextButton(ButtonArgs a) : ButtonBase(ButtonKind::text, std::move(a)) {}
};

// Unlike ButtonArgs this has no long press and no ButtonStyle; size, colour and fill are given
// directly.
struct IconButtonArgs {
    WidgetPtr icon;
    VoidCallback onPressed;
    QString tooltip;
    // Unset means the button is no toggle at all, which is different from false, a toggle that is
    // currently off.
    std::optional<bool> isSelected;  // a toggle drawn selected
    WidgetPtr selectedIcon;
    std::optional<double> iconSize;
    std::optional<Color> color;
    bool filled = false;
    Key key;
};

class IconButton : public StatelessWidget {
public:
    explicit IconButton(IconButtonArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    TapTarget tapTarget() const override { return {true, args.onPressed, {}}; }
    void describe(SemanticsData& s) const override {
        s.button = true;
        s.enabled = bool(args.onPressed);
        // Tests whether the optional holds a value, not the value itself: false is reported as
        // "not selected", and only a plain button leaves the selected state untouched.
        if (args.isSelected) s.selected = args.isSelected;
        if (!args.tooltip.isEmpty()) s.tooltip = args.tooltip;
    }
    IconButtonArgs args;
};

// The back arrow that pops the current route (tooltip "Back").
class BackButton : public StatelessWidget {
public:
    explicit BackButton(VoidCallback onPressed = {}, Key key = {}) : StatelessWidget(std::move(key)), onPressed(std::move(onPressed)) {}
    WidgetPtr build(BuildContext& context) const override;
    VoidCallback onPressed;
};

// ------------------------------------------------------ cards, tiles, lines

struct CardArgs {
    std::optional<Color> color;
    Insets margin = EdgeInsets::all(4);
    double radius = 12;
    std::optional<BorderSide> side;
    VoidCallback onTap;
    WidgetPtr child;
    Key key;
};

// Overrides neither tapTarget nor describe, so onTap takes effect only through the widgets that
// build returns.
class Card : public StatelessWidget {
public:
    explicit Card(CardArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    CardArgs args;
};

// Callers fill this with designated initializers, which C++ requires in declaration order. Moving
// a field breaks code such as RadioListTile::build, which names leading, title, subtitle, onTap,
// enabled and selected in that order.
struct ListTileArgs {
    WidgetPtr leading;
    WidgetPtr title;
    WidgetPtr subtitle;
    WidgetPtr trailing;
    VoidCallback onTap;
    VoidCallback onLongPress;
    bool enabled = true;
    bool selected = false;
    bool dense = false;
    std::optional<Insets> contentPadding;
    std::optional<Color> iconColor, textColor;
    Key key;
};

// A row with an optional leading widget, a title, a subtitle and a trailing widget.
class ListTile : public StatelessWidget {
public:
    explicit ListTile(ListTileArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    TapTarget tapTarget() const override {
        // A tile with no callbacks returns a default TapTarget, so a purely informative row is
        // told apart from a disabled one.
        if (!args.onTap && !args.onLongPress) return {};
        // A disabled tile that has callbacks stays a target but gives out empty ones: with onTap
        // set and enabled false, the result is true with nothing to run.
        return {true, args.enabled ? args.onTap : VoidCallback(), args.enabled ? args.onLongPress : VoidCallback()};
    }
    void describe(SemanticsData& s) const override {
        // Follows the flag alone, not the callbacks: a tile without onTap is still reported as
        // enabled, just not as a button.
        s.enabled = args.enabled;
        s.selected = args.selected;
        if (args.onTap) s.button = true;
    }
    ListTileArgs args;
};

struct DividerArgs {
    double height = 16;
    double thickness = 1;
    double indent = 0;  // from the start edge
    double endIndent = 0;
    std::optional<Color> color;
    Key key;
};

class Divider : public StatelessWidget {
public:
    explicit Divider(DividerArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    // Allows a plain Divider() with the default measures; it goes through the other constructor so
    // that the defaults stand in one place, DividerArgs.
    Divider() : Divider(DividerArgs{}) {}
    WidgetPtr build(BuildContext& context) const override;
    DividerArgs args;
};

// ------------------------------------------------- switches, boxes, radios

struct SwitchArgs {
    bool value = false;
    std::function<void(bool)> onChanged;  // none: disabled
    std::optional<Color> activeColor;
    // False for the control of a tile, which takes the focus for it: one
    // Tab stop for the two.
    bool focusable = true;
    Key key;
};

// The position is whatever args.value says. The switch doesn't flip itself: the owner has to take
// the new value from onChanged and rebuild with it.
class Switch : public RenderWidget {
public:
    explicit Switch(SwitchArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    void addDependencies(Element& e) const override;
    bool sameRender(const RenderWidget& old) const override;
    TapTarget tapTarget() const override;
    void describe(SemanticsData& s) const override {
        s.selected = args.value;
        s.enabled = bool(args.onChanged);
    }
    SwitchArgs args;
};

struct CheckboxArgs {
    // The default is an optional that holds false, so a checkbox made without a value is
    // unchecked, not mixed. The mixed state has to be asked for with std::nullopt.
    std::optional<bool> value = false;  // none: the mixed state (tristate only)
    // Takes an optional because the next state can be the mixed one.
    std::function<void(std::optional<bool>)> onChanged;
    bool tristate = false;
    std::optional<Color> activeColor;
    bool focusable = true;  // as a switch's
    Key key;
};

class Checkbox : public RenderWidget {
public:
    explicit Checkbox(CheckboxArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    void addDependencies(Element& e) const override;
    bool sameRender(const RenderWidget& old) const override;
    // false -> true -> (mixed when tristate) -> false
    std::optional<bool> nextValue() const;
    TapTarget tapTarget() const override;
    void describe(SemanticsData& s) const override {
        // In the mixed state neither true nor false would be right, so selected is left as it was.
        if (args.value) s.selected = *args.value;
        s.enabled = bool(args.onChanged);
    }
    CheckboxArgs args;
};

// The primitive behind Radio<T>: a selected mark and what selecting does.
struct RawRadioArgs {
    bool selected = false;
    VoidCallback onSelect;  // none: disabled
    std::optional<Color> activeColor;
    bool focusable = true;  // as a switch's
    Key key;
};

// Radio<T> boils its value down to a bool and a callback without arguments, so this class needs no
// template parameter and one implementation serves every T.
class RawRadio : public RenderWidget {
public:
    explicit RawRadio(RawRadioArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    void addDependencies(Element& e) const override;
    bool sameRender(const RenderWidget& old) const override;
    TapTarget tapTarget() const override { return {true, args.onSelect, {}}; }
    void describe(SemanticsData& s) const override {
        s.selected = args.selected;
        s.enabled = bool(args.onSelect);
    }
    RawRadioArgs args;
};

// T has to be copyable and comparable with ==, since RadioBase copies the value into its callback
// and compares it with groupValue. Radios form a group only by being given the same groupValue and
// onChanged.
template <typename T>
struct RadioArgs {
    T value;
    std::optional<T> groupValue;
    std::function<void(const T&)> onChanged;
    std::optional<Color> activeColor;
    bool focusable = true;  // as a switch's
    Key key;
};

// What a radio and a radio tile share: selected when value equals groupValue;
// choosing it calls onChanged(value).
template <typename T, typename Args>
class RadioBase : public StatelessWidget {
public:
    explicit RadioBase(Args a) : StatelessWidget(a.key), args(std::move(a)) {}
    // An unset groupValue selects nothing, and the check comes first so that the empty optional is
    // never read. With groupValue 2, the radio of value 2 is selected and the one of value 3 is
    // not.
    bool selected() const { return args.groupValue && *args.groupValue == args.value; }
    // Empty when the radio is disabled.
    VoidCallback selectCallback() const {
        if (!args.onChanged) return {};
        // Copies the callback and the value instead of capturing this, so the closure can outlive
        // the widget. It doesn't look at the current selection: choosing a radio that is already
        // selected calls onChanged again.
        return [cb = args.onChanged, v = args.value] { cb(v); };
    }
    TapTarget tapTarget() const override { return {true, selectCallback(), {}}; }
    void describe(SemanticsData& s) const override {
        s.selected = selected();
        s.enabled = bool(args.onChanged);
    }
    Args args;
};

template <typename T>
class Radio : public RadioBase<T, RadioArgs<T>> {
public:
    explicit Radio(RadioArgs<T> a) : RadioBase<T, RadioArgs<T>>(std::move(a)) {}
    WidgetPtr build(BuildContext&) const override {
        // The this-> is needed because the base class depends on T, and its members are not found
        // by plain name lookup. The key is not passed on, as it identifies this widget and not the
        // primitive it builds.
        return RawRadio({.selected = this->selected(),
                         .onSelect = this->selectCallback(),
                         .activeColor = this->args.activeColor,
                         .focusable = this->args.focusable});
    }
};

// The tiles that put a switch, a checkbox or a radio beside a title.
struct SwitchListTileArgs {
    bool value = false;
    std::function<void(bool)> onChanged;
    WidgetPtr title;
    WidgetPtr subtitle;
    WidgetPtr secondary;  // leading
    Key key;
};

// Offers a tap target and semantics for the whole row, with the same meaning as the switch's own:
// selected is the value, enabled is a set onChanged.
class SwitchListTile : public StatelessWidget {
public:
    explicit SwitchListTile(SwitchListTileArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    TapTarget tapTarget() const override;
    void describe(SemanticsData& s) const override {
        s.selected = args.value;
        s.enabled = bool(args.onChanged);
    }
    SwitchListTileArgs args;
};

struct CheckboxListTileArgs {
    std::optional<bool> value = false;
    std::function<void(std::optional<bool>)> onChanged;
    WidgetPtr title;
    WidgetPtr subtitle;
    bool tristate = false;
    Key key;
};

class CheckboxListTile : public StatelessWidget {
public:
    explicit CheckboxListTile(CheckboxListTileArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    TapTarget tapTarget() const override;
    void describe(SemanticsData& s) const override {
        // As in Checkbox, the mixed state leaves selected unset.
        if (args.value) s.selected = *args.value;
        s.enabled = bool(args.onChanged);
    }
    CheckboxListTileArgs args;
};

// RadioBase reads value, groupValue, onChanged and key by these names, so they must stay the same
// as in RadioArgs.
template <typename T>
struct RadioListTileArgs {
    T value;
    std::optional<T> groupValue;
    std::function<void(const T&)> onChanged;
    WidgetPtr title;
    WidgetPtr subtitle;
    Key key;
};

template <typename T>
class RadioListTile : public RadioBase<T, RadioListTileArgs<T>> {
public:
    explicit RadioListTile(RadioListTileArgs<T> a) : RadioBase<T, RadioListTileArgs<T>>(std::move(a)) {}
    WidgetPtr build(BuildContext&) const override {
        const auto& args = this->args;
        // The radio receives the same value and callback as the row, so tapping the mark and
        // tapping the title have the same effect. It is not focusable, which leaves the tile as
        // the one Tab stop. Without onChanged, selectCallback is empty and enabled is false, so
        // both parts are disabled together.
        return ListTile({.leading = Radio<T>({.value = args.value, .groupValue = args.groupValue, .onChanged = args.onChanged, .focusable = false}),
                         .title = args.title,
                         .subtitle = args.subtitle,
                         .onTap = this->selectCallback(),
                         .enabled = bool(args.onChanged),
                         .selected = this->selected()});
    }
};

// ----------------------------------------------------------------- progress

struct ProgressArgs {
    std::optional<double> value;  // 0..1; none: indeterminate
    std::optional<Color> color;
    std::optional<Color> trackColor;
    double strokeWidth = 4;
    std::optional<double> size;  // circular: the diameter (default 36)
    QString semanticsLabel;
    Key key;
};

class CircularProgressIndicator : public RenderWidget {
public:
    explicit CircularProgressIndicator(ProgressArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    CircularProgressIndicator() : CircularProgressIndicator(ProgressArgs{}) {}
    void addDependencies(Element& e) const override;
    bool sameRender(const RenderWidget& old) const override;
    void describe(SemanticsData& s) const override;
    ProgressArgs args;
};

class LinearProgressIndicator : public RenderWidget {
public:
    explicit LinearProgressIndicator(ProgressArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    LinearProgressIndicator() : LinearProgressIndicator(ProgressArgs{}) {}
    void addDependencies(Element& e) const override;
    bool sameRender(const RenderWidget& old) const override;
    void describe(SemanticsData& s) const override;
    ProgressArgs args;
};

// ------------------------------------------------------------------ tooltip

struct TooltipArgs {
    QString message;
    WidgetPtr child;
    Key key;
};

// A short text shown on hover (renderer) or on a long press (shown for 1.5 s).
class Tooltip : public StatefulWidget {
public:
    explicit Tooltip(TooltipArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    // The message is described here as well as drawn on hover, so it is available without a
    // pointer.
    void describe(SemanticsData& s) const override { s.tooltip = args.message; }
    // Shows the message of the tooltip whose element this is (a long press).
    static bool show(Element& tooltipElement);
    TooltipArgs args;
};

// The primitive that gives its child a hover tooltip.
class TooltipBox : public SingleChildRenderWidget {
public:
    // Passes an empty key to the base: identity belongs to the widget that wraps this one.
    TooltipBox(QString message, WidgetPtr child) : SingleChildRenderWidget({}, std::move(child)), message(std::move(message)) {}
    bool sameRender(const RenderWidget& old) const override;
    QString message;
};

// ------------------------------------------------------------------ dialogs

struct AlertDialogArgs {
    WidgetPtr title;
    WidgetPtr content;
    std::vector<WidgetPtr> actions;
    Key key;
};

// Has no callback or result of its own; whatever an action does, closing the dialog included, has
// to be set up in the widgets given as actions.
class AlertDialog : public StatelessWidget {
public:
    explicit AlertDialog(AlertDialogArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    AlertDialogArgs args;
};

}  // namespace tk
