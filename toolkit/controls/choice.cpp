/*
 * Builds chips, segmented buttons, drop-downs and sliders from their theme and arguments, and
 * reports a change through the caller's callback without storing it. Each build works out the
 * colours and the tap closure; the closures hold copies of the arguments they need, except in the
 * drop-down, whose state reads its widget again when tapped. The drop-down's choice travels
 * further than the others: the tap starts the openMenu coroutine, the menu pops an index, and the
 * coroutine passes it to onChanged. For the slider, drag positions and key presses both go through
 * snap before they are reported, and SliderPainter draws the resulting fraction.
 */
#include "toolkit/controls/choice.h"

#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/localizations.h"

#include <cmath>

namespace tk {

namespace {
// Takes the place of a chip's avatar or a segment's icon while that item is selected and its check
// mark is wanted.
const IconData kCheck{0xE5CA};
const IconData kArrowDrop{0xE5C5};
}  // namespace

// ------------------------------------------------------------------ chips

TapTarget ChoiceChip::tapTarget() const {
    if (!args.onSelected) return {true, {}, {}};
    // A filter chip toggles, so tapping a selected one reports false. A choice chip reports true
    // on every tap, even when already selected, and so can't be switched off by tapping it.
    return {true, [cb = args.onSelected, sel = args.selected, filter = filter_] { cb(filter ? !sel : true); }, {}};
}

void ChoiceChip::describe(SemanticsData& s) const {
    s.label = args.label;
    s.selected = args.selected;
    s.enabled = bool(args.onSelected);
    s.button = true;
    if (!args.tooltip.isEmpty()) s.tooltip = args.tooltip;
}

WidgetPtr ChoiceChip::build(BuildContext& context) const {
    const ChipTheme th = ChipTheme::of(context);
    const bool enabled = bool(args.onSelected);
    const Color fg = args.selected ? th.selectedForeground : th.foreground;
    // Disabled wins over selected for the fill, while the foreground and the outline still follow
    // the selection, so a disabled chip keeps showing that it was chosen.
    const Color fill = !enabled ? th.disabledColor : args.selected ? th.selectedColor : th.color;
    ShapeBorder shape = th.shape;
    shape.side = args.selected ? std::optional<BorderSide>(BorderSide{th.selectedColor, 1}) : th.side;
    std::vector<WidgetPtr> row;
    // The check mark replaces the avatar, so the row has one leading item at most. A selected
    // filter chip with showCheckmark off falls through to its avatar.
    if (filter_ && args.selected && args.showCheckmark) row.push_back(Icon(kCheck, {.size = 16, .color = fg}));
    else if (args.avatar) row.push_back(IconTheme({.data = {.color = fg, .size = 16}, .child = args.avatar}));
    row.push_back(Text(args.label, {.style = th.labelStyle.merge({.color = fg}), .maxLines = 1, .overflow = TextOverflow::ellipsis}));
    // Uses the same callback as tapTarget, so the ink and the target can't disagree; it is empty
    // for a disabled chip.
    const TapTarget tap = tapTarget();
    return ShapedInk({.shape = shape,
                      .onTap = tap.onTap,
                      .child = ShapedBox({.shape = shape,
                                          .color = fill,
                                          .padding = th.padding,
                                          // Centred when the chip is given more room than its label needs.
                                          .child = Center(Row({.mainAxisSize = MainAxisSize::min, .spacing = 4, .children = std::move(row)}))})});
}

// --------------------------------------------------------------- segments

namespace {
// Gives each segment one widget that carries its key, tap target and semantics; build just returns
// the finished body. Without it the segments of one RawSegmentedButton could not be described or
// tapped one by one.
class SegmentCell : public StatelessWidget {
public:
    SegmentCell(WidgetPtr child, VoidCallback onTap, bool selected, bool enabled, QString label, Key key)
        : StatelessWidget(std::move(key)), child(std::move(child)), onTap(std::move(onTap)), selected(selected), enabled(enabled), label(std::move(label)) {}
    WidgetPtr build(BuildContext&) const override { return child; }
    TapTarget tapTarget() const override { return {true, enabled ? onTap : VoidCallback(), {}}; }
    void describe(SemanticsData& s) const override {
        s.label = label;
        s.selected = selected;
        s.enabled = enabled;
        s.button = true;
    }
    WidgetPtr child;
    VoidCallback onTap;
    bool selected, enabled;
    QString label;
};
}  // namespace

WidgetPtr RawSegmentedButton::build(BuildContext& context) const {
    const SegmentedButtonTheme th = SegmentedButtonTheme::of(context);
    const int n = int(args.segments.size());
    // Half the height makes the outer ends full half circles.
    const double r = th.height / 2;
    std::vector<WidgetPtr> cells;
    for (int i = 0; i < n; ++i) {
        const auto& seg = args.segments[std::size_t(i)];
        const bool sel = args.selected.count(i) > 0;
        // A segment is usable only if it is enabled itself and the whole button has an onChanged.
        const bool enabled = seg.enabled && bool(args.onChanged);
        Radii radii;
        // Only the outer corners are rounded. Of three segments the first is round at the start,
        // the last at the end and the middle one is square; a single segment meets both conditions
        // and is round all over.
        if (i == 0) radii.topStart = radii.bottomStart = r;
        if (i == n - 1) radii.topEnd = radii.bottomEnd = r;
        const ShapeBorder shape = ShapeBorder::rounded(radii, BorderSide{th.outline, 1});
        const Color fg = enabled ? (sel ? th.selectedForeground : th.foreground) : th.foreground.withAlpha(97);
        std::vector<WidgetPtr> row;
        if (sel && args.showSelectedIcon) row.push_back(Icon(kCheck, {.size = 18, .color = fg}));
        else if (seg.icon) row.push_back(IconTheme({.data = {.color = fg, .size = 18}, .child = seg.icon}));
        // The gap goes in only between an icon and a label, so a segment with just one of them
        // stays centred.
        if (!row.empty() && !seg.label.isEmpty()) row.push_back(SizedBox({.width = 8}));
        if (!seg.label.isEmpty())
            // Centred in the room it is given: a short label is no wider
            // than itself, a long one takes the segment's width.
            row.push_back(Flexible({.child = Text(seg.label, {.style = th.labelStyle.merge({.color = fg}), .textAlign = TextAlign::center,
                                                              .maxLines = 1, .overflow = TextOverflow::ellipsis})}));
        VoidCallback tap;
        if (enabled) {
            // Holds a copy of the arguments and works on a copy of the set, so the caller's
            // selection is never changed in place; the caller gets the complete new set, not the
            // difference.
            tap = [cb = args.onChanged, sel, i, a = args] {
                std::set<int> next = a.selected;
                if (a.multiSelect) {
                    if (sel) {
                        // Keeps the last selected segment on unless an empty selection is allowed.
                        // With {0, 2}, tapping 2 gives {0}; tapping 0 then changes nothing.
                        if (next.size() > 1 || a.emptySelectionAllowed) next.erase(i);
                    } else {
                        next.insert(i);
                    }
                } else {
                    // In single selection a tap replaces the set: {0} becomes {2} when segment 2
                    // is tapped. Tapping the selected segment clears it only if an empty selection
                    // is allowed.
                    if (sel && a.emptySelectionAllowed) next.clear();
                    else next = {i};
                }
                // A tap that leaves the set as it was, such as one on the only selected segment
                // when it must stay, is not reported.
                if (next != a.selected) cb(next);
            };
        }
        // A prefix of "size" gives the keys size-0, size-1 and so on; without a prefix the cells
        // have no key.
        const Key key = args.keyPrefix.isEmpty() ? Key() : Key(QStringLiteral("%1-%2").arg(args.keyPrefix).arg(i));
        WidgetPtr body = ShapedInk({.shape = shape,
                                    .onTap = tap,
                                    .child = ShapedBox({.shape = shape,
                                                        .color = sel ? th.selectedColor : colors::transparent,
                                                        .padding = EdgeInsets::symmetric(12, 0),
                                                        .child = SizedBox({.height = th.height - 2,
                                                                           .child = Row({.mainAxisAlignment = MainAxisAlignment::center,
                                                                                         .children = std::move(row)})})})});
        // Expanded shares the width equally, whatever the labels' lengths. The cell gets the same
        // tap as the ink inside it.
        cells.push_back(Expanded(SegmentCell(std::move(body), tap, sel, enabled, seg.label, key)));
    }
    return Row({.children = std::move(cells)});
}

// ---------------------------------------------------------------- drop-down

void RawDropdown::describe(SemanticsData& s) const {
    s.label = args.label;
    // An index outside the list, such as -1 for no choice, leaves the value unset; build shows the
    // hint in that case.
    if (args.selected >= 0 && args.selected < args.labels.size()) s.value = args.labels[args.selected];
    s.enabled = bool(args.onChanged);
    s.button = true;
    if (args.errorText) s.errorText = args.errorText;
}

namespace {

// The content of the menu that openMenu shows. Each item pops its index, an int, which is the
// result type showDialog<int> waits for.
class DropdownMenu : public StatelessWidget {
public:
    // `width`: the field's, which the menu takes when it is known.
    DropdownMenu(QStringList labels, int selected, std::optional<double> width)
        : labels(std::move(labels)), selected(selected), width(width) {}
    WidgetPtr build(BuildContext& context) const override {
        const DropdownTheme th = DropdownTheme::of(context);
        std::vector<WidgetPtr> items;
        for (int i = 0; i < labels.size(); ++i)
            items.push_back(ListTile({.title = Text(labels[i], {.style = th.textStyle}),
                                      .onTap = [&context, i] { Navigator::pop(context, i); },
                                      .selected = i == selected,
                                      .key = Key(QStringLiteral("dropdown-item-%1").arg(i))}));
        // A known width is used as both minimum and maximum, so the menu is exactly as wide as the
        // field: 280 gives 280 to 280. Without it the menu may take 200 to 360.
        return ConstrainedBox(
            {.minWidth = width.value_or(200), .maxWidth = width.value_or(360),
             .child = ShapedBox({.shape = ShapeBorder::rounded(4),
                                 .color = th.menuBackground,
                                 .shadows = {BoxShadow{}},
                                 .padding = EdgeInsets::symmetric(0, 8),
                                 .child = Column({.crossAxisAlignment = CrossAxisAlignment::stretch,
                                                  .mainAxisSize = MainAxisSize::min,
                                                  .children = std::move(items)})})});
    }
    QStringList labels;
    int selected;
    std::optional<double> width;
};

// Labels and callback are taken by value, so they live in the coroutine while the menu is open,
// whatever the field is rebuilt with meanwhile. The context is a reference and is used only before
// the wait for the menu.
rt::Task<void> openMenu(BuildContext& context, QStringList labels, int selected, std::function<void(int)> onChanged, rt::LiveToken token) {
    co_await rt::ownedBy(std::move(token));
    // The menu opens under its field (where the window shows it), as wide as the field.
    Element& field = detail::elementOf(context);
    std::optional<QRectF> anchor;
    // rectOf may not be set in the binding; the menu is then shown without an anchor and with its
    // own width limits.
    if (field.binding().rectOf) anchor = field.binding().rectOf(field);
    // An empty rectangle counts as unknown, since a width of 0 would squeeze the menu to nothing.
    const std::optional<double> width = anchor && anchor->width() > 0 ? std::optional<double>(anchor->width()) : std::nullopt;
    auto menu = showDialog<int>(context, [labels, selected, width](BuildContext&) -> WidgetPtr { return DropdownMenu(labels, selected, width); },
                                {.barrierColor = colors::transparent, .name = QStringLiteral("DropdownMenu"), .anchor = anchor});
    const std::optional<int> chosen = co_await std::move(menu);
    // No result means that the menu was closed without a choice, so nothing is reported.
    if (!chosen || !onChanged) co_return;
    // The index is checked against the labels the menu was opened with. Picking the item that is
    // already selected is reported too.
    if (*chosen >= 0 && *chosen < labels.size()) onChanged(*chosen);
}

// Has no fields: the selection stays in the widget's arguments, and the state is there to supply
// the context and the token for openMenu.
class RawDropdownState : public State<RawDropdown> {
public:
    WidgetPtr build(BuildContext& ctx) override {
        const auto& a = widget().args;
        const DropdownTheme th = DropdownTheme::of(ctx);
        const bool enabled = bool(a.onChanged);
        const bool has = a.selected >= 0 && a.selected < a.labels.size();
        const Color border = a.errorText ? th.error : th.border;
        std::vector<WidgetPtr> col;
        if (!a.label.isEmpty()) col.push_back(Text(a.label, {.style = a.errorText ? th.errorStyle : th.labelStyle}));
        // Without a valid selection the hint stands in, in the label's colour so that it doesn't
        // look like a chosen value.
        col.push_back(Text(has ? a.labels[a.selected] : a.hint,
                           {.style = th.textStyle.merge({.color = has ? th.textStyle.color : th.labelStyle.color}),
                            .maxLines = 1, .overflow = TextOverflow::ellipsis}));
        WidgetPtr box = ShapedBox(
            {.shape = ShapeBorder::rounded(th.radius, BorderSide{border, 1}),
             .color = th.fill,
             .padding = EdgeInsetsDirectional{.start = 16, .top = 8, .end = 8, .bottom = 8},
             .child = Row({.children = {Expanded(Column({.crossAxisAlignment = CrossAxisAlignment::start,
                                                          .mainAxisSize = MainAxisSize::min,
                                                          .children = std::move(col)})),
                                        Icon(kArrowDrop, {.color = enabled ? th.textStyle.color.value_or(colors::black) : th.border})}})});
        VoidCallback open;
        // Reads the arguments through widget() at the moment of the tap, not from this build, so
        // the menu opens with the current labels and selection.
        if (enabled) open = [this] { rt::spawn(openMenu(context(), widget().args.labels, widget().args.selected, widget().args.onChanged, token())); };
        // The error text is added after the detector and outside it, so only the box opens the
        // menu.
        std::vector<WidgetPtr> parts{GestureDetector({.onTap = open, .child = box})};
        if (a.errorText)
            parts.push_back(Padding({.padding = EdgeInsetsDirectional{.start = 16, .top = 4},
                                     .child = Text(*a.errorText, {.style = th.errorStyle})}));
        return Column({.crossAxisAlignment = CrossAxisAlignment::stretch, .mainAxisSize = MainAxisSize::min, .children = std::move(parts)});
    }
};

}  // namespace

std::unique_ptr<StateBase> RawDropdown::createState() const { return std::make_unique<RawDropdownState>(); }

// ------------------------------------------------------------------ slider

double Slider::step() const {
    const double range = args.max - args.min;
    // The distance of one arrow key press. From 0 to 100 with 4 divisions it is 25; without
    // divisions it is a twentieth of the range, 5.
    return args.divisions > 0 ? range / args.divisions : range / 20;
}

double Slider::snap(double v) const {
    // std::clamp needs its lower bound first, so the bounds are ordered here in case min is larger
    // than max.
    v = std::clamp(v, std::min(args.min, args.max), std::max(args.min, args.max));
    // Without divisions the value is only clamped. The second condition also keeps the step s from
    // being zero, as it is divided by below.
    if (args.divisions > 0 && args.max > args.min) {
        const double s = (args.max - args.min) / args.divisions;
        // Rounds to the nearest division, counted from min. From 0 to 10 with 4 divisions s is
        // 2.5, so 6 becomes 2.4 steps, rounds to 2 and gives 5.
        v = args.min + std::round((v - args.min) / s) * s;
    }
    return v;
}

void Slider::describe(SemanticsData& s) const {
    if (!args.semanticsLabel.isEmpty()) s.label = args.semanticsLabel;
    s.numeric = args.value;
    s.enabled = bool(args.onChanged);
    s.value = args.valueText ? args.valueText(args.value) : QString::number(args.value);
}

WidgetPtr Slider::build(BuildContext& context) const {
    const SliderTheme th = SliderTheme::of(context);
    const bool rtl = Directionality::of(context) == TextDirection::rtl;
    const double range = args.max - args.min;
    // An empty range would divide by zero, so the thumb then sits at the start. From 20 to 60, a
    // value of 30 gives 0.25; values outside the range are held at the ends.
    const double fraction = range > 0 ? std::clamp((args.value - args.min) / range, 0.0, 1.0) : 0;
    const bool enabled = bool(args.onChanged);
    SliderPaintInfo info{fraction, th, enabled, rtl, args.divisions};
    PainterPtr painter = args.trackPainter ? args.trackPainter(info) : std::make_shared<SliderPainter>(info);
    // The closures below keep this copy, so they don't depend on how long the widget itself lives.
    // Its value is the one of this build, against which they detect changes.
    const Slider self = *this;
    auto fromX = [self, rtl](const DragDetails& d) {
        // Must equal the pad in SliderPainter::paint, or the thumb would not land under the
        // pointer. At a width of 224 the track is 200 long, so x = 62 gives 0.25, or 0.75 from
        // right to left.
        const double pad = 12;
        // At least 1, so that a very narrow slider doesn't divide by zero or a negative length.
        const double w = std::max(1.0, d.width - 2 * pad);
        double f = std::clamp((d.x - pad) / w, 0.0, 1.0);
        if (rtl) f = 1 - f;
        return self.snap(self.args.min + f * (self.args.max - self.args.min));
    };
    std::function<void(const DragDetails&)> onDrag, onEnd;
    if (enabled) {
        onDrag = [self, fromX](const DragDetails& d) {
            const double v = fromX(d);
            // With divisions, many pointer positions snap to the same value; only a real change is
            // passed on.
            if (v != self.args.value) self.args.onChanged(v);
        };
        onEnd = [self, fromX](const DragDetails& d) {
            // Reported at the end of a drag even if the value is the same as before.
            if (self.args.onChangeEnd) self.args.onChangeEnd(fromX(d));
        };
    }
    // onStart shares the drag handler, so the thumb goes to the pointer as soon as the drag
    // starts.
    WidgetPtr track = DragDetector({.onStart = onDrag, .onUpdate = onDrag, .onEnd = onEnd,
                                    .child = CustomPaint({.painter = painter, .height = 44})});
    std::function<bool(int)> onKey;
    if (enabled)
        onKey = [self, rtl](int key) {
            const double st = self.step();
            double v = self.args.value;
            switch (key) {
            // Left and Right follow the reading direction, as the track is mirrored from right to
            // left; Up and Down always mean more and less.
            case Qt::Key_Right: v += rtl ? -st : st; break;
            case Qt::Key_Left: v += rtl ? st : -st; break;
            case Qt::Key_Up: v += st; break;
            case Qt::Key_Down: v -= st; break;
            case Qt::Key_PageUp: v += 5 * st; break;
            case Qt::Key_PageDown: v -= 5 * st; break;
            case Qt::Key_Home: v = self.args.min; break;
            case Qt::Key_End: v = self.args.max; break;
            default: return false;
            }
            // Brings an overshoot back into range: at 98 of 0 to 100, a step of 5 gives 103 and
            // then 100.
            v = self.snap(v);
            if (v != self.args.value) {
                self.args.onChanged(v);
                // A key press is a complete change by itself, so the end is reported right after
                // the change.
                if (self.args.onChangeEnd) self.args.onChangeEnd(v);
            }
            // The key counts as handled even at the limit where nothing changes; only keys the
            // slider doesn't use return false.
            return true;
        };
    WidgetPtr body = KeyHandler({.onKey = onKey, .child = track});
    if (args.valueText)
        body = Row({.children = {Expanded(body), SizedBox({.width = 8}),
                                 Text(args.valueText(args.value), {.style = th.valueStyle, .maxLines = 1})}});
    return body;
}

void SliderPainter::paint(Canvas& c, Size s) const {
    const double pad = 12;
    const double y = s.height / 2;
    const double x0 = pad, x1 = s.width - pad;
    const double w = std::max(0.0, x1 - x0);
    // The thumb's centre, measured from the right end when mirrored: with a track from 12 to 212
    // and a fraction of 0.25 it is at 62, or at 162 from right to left.
    const double at = info.rtl ? x1 - w * info.fraction : x0 + w * info.fraction;
    const Color active = info.enabled ? info.theme.activeTrack : info.theme.activeTrack.withAlpha(97);
    const double h = info.theme.trackHeight;
    // Painted from back to front: the whole inactive track, the active part over it, then the
    // marks and last the thumb.
    c.drawLine(x0, y, x1, y, Paint::stroke(info.theme.inactiveTrack, h, StrokeCap::round));
    c.drawLine(info.rtl ? x1 : x0, y, at, y, Paint::stroke(active, h, StrokeCap::round));
    // Marks are left out above 40 divisions, though snapping still applies. Both ends get one, so
    // 4 divisions draw 5 marks.
    if (info.divisions > 0 && info.divisions <= 40)
        for (int i = 0; i <= info.divisions; ++i) {
            const double x = x0 + w * i / info.divisions;
            // Marks on the active part need a colour that stands out from it; the others take the
            // active track's colour.
            c.drawCircle(x, y, 1.5, Paint::fill((info.rtl ? x >= at : x <= at) ? info.theme.onValueIndicator : info.theme.activeTrack));
        }
    c.drawCircle(at, y, info.theme.thumbRadius, Paint::fill(info.enabled ? info.theme.thumb : info.theme.inactiveTrack));
}

bool SliderPainter::shouldRepaint(const CustomPainter& old) const {
    // Covers all five values that build puts into the info. A new value that paint uses has to be
    // compared here as well, or a change to it alone would not be redrawn.
    const auto& o = static_cast<const SliderPainter&>(old).info;
    return o.fraction != info.fraction || !(o.theme == info.theme) || o.enabled != info.enabled || o.rtl != info.rtl ||
           o.divisions != info.divisions;
}

QVariantMap SliderPainter::parameters() const {
    // Gives only part of the info: the theme and the number of divisions are not included.
    return {{QStringLiteral("fraction"), info.fraction}, {QStringLiteral("rtl"), info.rtl}, {QStringLiteral("enabled"), info.enabled}};
}

}  // namespace tk
