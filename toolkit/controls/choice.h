#pragma once
// Choosing controls: choice and filter chips, segmented buttons, drop-down
// fields and sliders.
#include "toolkit/controls/forms.h"
#include "toolkit/controls/input.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/themes/component_themes.h"

#include <set>

namespace tk {

// ------------------------------------------------------------------ chips

struct ChipArgs {
    QString label;
    WidgetPtr avatar;  // an icon before the label
    bool selected = false;
    std::function<void(bool)> onSelected;  // none: disabled
    bool showCheckmark = true;  // filter chips only
    QString tooltip;
    Key key;
};

// A chip that stands for one choice among several (selected or not).
class ChoiceChip : public StatelessWidget {
public:
    explicit ChoiceChip(ChipArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    TapTarget tapTarget() const override;
    void describe(SemanticsData& s) const override;
    ChipArgs args;

protected:
    bool filter_ = false;
};

// A chip that switches a filter on or off (a check mark when on).
class FilterChip : public ChoiceChip {
public:
    explicit FilterChip(ChipArgs a) : ChoiceChip(std::move(a)) { filter_ = true; }
};

// --------------------------------------------------------------- segments

struct SegmentData {
    QString label;
    WidgetPtr icon;
    bool enabled = true;
    QString tooltip;
};

// The untyped part of a segmented button: indices in and out.
struct RawSegmentedArgs {
    std::vector<SegmentData> segments;
    std::set<int> selected;
    bool multiSelect = false;
    bool emptySelectionAllowed = false;
    bool showSelectedIcon = true;
    std::function<void(const std::set<int>&)> onChanged;  // none: disabled
    QString keyPrefix;  // segments are keyed "<prefix>-<index>" when given
    Key key;
};

class RawSegmentedButton : public StatelessWidget {
public:
    explicit RawSegmentedButton(RawSegmentedArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    RawSegmentedArgs args;
};

template <typename T>
struct ButtonSegment {
    T value;
    QString label;
    WidgetPtr icon;
    bool enabled = true;
    QString tooltip;
};

template <typename T>
struct SegmentedButtonArgs {
    std::vector<ButtonSegment<T>> segments;
    std::set<T> selected;
    std::function<void(const std::set<T>&)> onSelectionChanged;
    bool multiSelectionEnabled = false;
    bool emptySelectionAllowed = false;
    bool showSelectedIcon = true;
    QString keyPrefix;
    Key key;
};

// A row of joined buttons of which one (or several) is selected; the ends are
// rounded and follow the text direction.
template <typename T>
class SegmentedButton : public StatelessWidget {
public:
    explicit SegmentedButton(SegmentedButtonArgs<T> a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext&) const override {
        RawSegmentedArgs r{.multiSelect = args.multiSelectionEnabled,
                           .emptySelectionAllowed = args.emptySelectionAllowed,
                           .showSelectedIcon = args.showSelectedIcon,
                           .keyPrefix = args.keyPrefix};
        std::vector<T> values;
        for (std::size_t i = 0; i < args.segments.size(); ++i) {
            const auto& s = args.segments[i];
            r.segments.push_back({s.label, s.icon, s.enabled, s.tooltip});
            values.push_back(s.value);
            if (args.selected.count(s.value)) r.selected.insert(int(i));
        }
        if (args.onSelectionChanged)
            r.onChanged = [values, cb = args.onSelectionChanged](const std::set<int>& idx) {
                std::set<T> out;
                for (int i : idx) out.insert(values[std::size_t(i)]);
                cb(out);
            };
        return RawSegmentedButton(std::move(r));
    }
    SegmentedButtonArgs<T> args;
};

// ---------------------------------------------------------------- drop-down

struct RawDropdownArgs {
    QStringList labels;
    int selected = -1;  // -1: none
    std::function<void(int)> onChanged;  // none: disabled
    QString label;
    QString hint;
    std::optional<QString> errorText;
    Key key;
};

// The field that shows the chosen item and opens the menu of items on a tap.
class RawDropdown : public StatefulWidget {
public:
    explicit RawDropdown(RawDropdownArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    void describe(SemanticsData& s) const override;
    RawDropdownArgs args;
};

template <typename T>
struct DropdownItem {
    T value;
    QString label;
};

template <typename T>
struct DropdownFieldArgs {
    std::vector<DropdownItem<T>> items;
    std::optional<T> value;
    std::function<void(const T&)> onChanged;
    QString label;
    QString hint;
    Validator<std::optional<T>> validator;  // in a form, checked with the others
    std::function<void(const std::optional<T>&)> onSaved;
    Key key;
};

// A drop-down field: a choice from a list of items, validated in its form.
template <typename T>
class DropdownField : public StatelessWidget {
public:
    explicit DropdownField(DropdownFieldArgs<T> a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext&) const override {
        const auto a = args;
        return FormField<std::optional<T>>(
            {.initialValue = a.value,
             .validator = a.validator,
             .onSaved = a.onSaved,
             .builder = [a](BuildContext&, FormFieldState<std::optional<T>>& field) -> WidgetPtr {
                 QStringList labels;
                 int selected = -1;
                 for (std::size_t i = 0; i < a.items.size(); ++i) {
                     labels << a.items[i].label;
                     if (a.value && a.items[i].value == *a.value) selected = int(i);
                 }
                 auto* f = &field;
                 std::function<void(int)> changed;
                 if (a.onChanged)
                     changed = [items = a.items, cb = a.onChanged, f](int i) {
                         f->didChange(items[std::size_t(i)].value);
                         cb(items[std::size_t(i)].value);
                     };
                 return RawDropdown({.labels = labels, .selected = selected, .onChanged = changed, .label = a.label,
                                     .hint = a.hint, .errorText = field.errorText()});
             }});
    }
    DropdownFieldArgs<T> args;
};

// ------------------------------------------------------------------ slider

// What a slider's track painter is given.
struct SliderPaintInfo {
    double fraction = 0;  // of the value between min and max, from the start edge
    SliderTheme theme;
    bool enabled = true;
    bool rtl = false;
    int divisions = 0;
};

struct SliderArgs {
    double value = 0;
    double min = 0, max = 1;
    int divisions = 0;  // 0: continuous
    std::function<void(double)> onChanged;  // none: disabled
    std::function<void(double)> onChangeEnd;
    std::function<QString(double)> valueText;  // the value shown beside the track (none: hidden)
    // Paints a custom track (and thumb); the standard one when none.
    std::function<PainterPtr(const SliderPaintInfo&)> trackPainter;
    QString semanticsLabel;
    Key key;
};

// Picks a value by dragging along a track or by the arrow keys (a step is a
// division, or a twentieth of the range; Page keys take five steps).
class Slider : public StatelessWidget {
public:
    explicit Slider(SliderArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    void describe(SemanticsData& s) const override;
    // `v` kept in range and on a division.
    double snap(double v) const;
    double step() const;
    SliderArgs args;
};

// The standard track and thumb.
class SliderPainter : public CustomPainter {
public:
    explicit SliderPainter(SliderPaintInfo info) : info(std::move(info)) {}
    void paint(Canvas& c, Size s) const override;
    bool shouldRepaint(const CustomPainter& old) const override;
    QVariantMap parameters() const override;
    SliderPaintInfo info;
};

}  // namespace tk
