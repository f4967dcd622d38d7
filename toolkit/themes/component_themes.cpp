/*
 * Gives each themed control its look: a struct of colours, sizes and text styles taken from the
 * theme when it holds one, or else derived from the theme's colour scheme and text theme. Control
 * flows from of(), which looks the struct up, to defaults(), which builds it from scratch. During
 * an animated theme change ThemeData::lerp blends extensions present in both themes through these
 * lerp() methods. Each lerp() starts from a copy of the nearer side and then blends the fields it
 * names, so a field it does not name switches at t = 0.5.
 */
#include "toolkit/themes/component_themes.h"

#include "toolkit/animation/curves.h"

namespace tk {

namespace {
// One overload per field type, so the lerp() bodies below read alike and the compiler picks the
// right blend.
Color L(Color a, Color b, double t) { return lerpValue(a, b, t); }
// Straight-line blend without clamping: from 4 to 8, t = 0.25 gives 5 and t = 1.5 gives 10.
// ThemeData::lerp returns early at or beyond either end, so through it t stays between 0 and 1.
double L(double a, double b, double t) { return a + (b - a) * t; }
// Blends the colour alone; size, weight and the rest come whole from the nearer side. Going from
// size 14 to 16, the text is 14 while t is below 0.5 and 16 from there on.
TextStyle L(const TextStyle& a, const TextStyle& b, double t) {
    TextStyle s = t < 0.5 ? a : b;
    s.color = lerpValue(a.color, b.color, t);
    return s;
}
// A border found on both sides blends in colour and width. When one side has none there is nothing
// to blend with, so the border appears or vanishes at t = 0.5 instead of fading.
std::optional<BorderSide> L(const std::optional<BorderSide>& a, const std::optional<BorderSide>& b, double t) {
    if (a && b) return BorderSide{lerpValue(a->color, b->color, t), L(a->width, b->width, t)};
    return t < 0.5 ? a : b;
}
}  // namespace

// An extension found in the theme is returned whole, with no fields filled in from defaults(). A
// ChipTheme that sets selectedColor alone therefore keeps its other colours as
// default-constructed; to change one field, start from defaults(th) and alter that. The result is
// a copy, so a caller may change it without touching the theme.
#define MER_OF(T)                                                 \
    T T::of(BuildContext& context) {                              \
        const ThemeData& th = Theme::of(context);                 \
        if (const auto* e = th.extension<T>()) return *e;         \
        return defaults(th);                                      \
    }

// A struct declared in the header needs its own line here, or calls to its of() fail to link.
MER_OF(ChipTheme)
MER_OF(SegmentedButtonTheme)
MER_OF(SliderTheme)
MER_OF(TabBarTheme)
MER_OF(NavigationBarTheme)
MER_OF(DropdownTheme)
MER_OF(DatePickerTheme)
MER_OF(BadgeTheme)
MER_OF(ExpansionTileTheme)
MER_OF(SearchFieldTheme)
MER_OF(RefreshTheme)
#undef MER_OF

ChipTheme ChipTheme::defaults(const ThemeData& th) {
    const auto& c = th.colorScheme;
    // The alpha of 31 out of 255 makes the disabled colour about 12 % opaque. Shape and padding
    // are not named, so the member initialisers stand: a stadium with 8, 4, 10 and 4 of padding.
    return {.color = colors::transparent, .selectedColor = c.secondaryContainer, .foreground = c.onSurfaceVariant,
            .selectedForeground = c.onSecondaryContainer, .disabledColor = c.onSurface.withAlpha(31),
            .side = BorderSide{c.outlineVariant, 1}, .labelStyle = th.textTheme.labelLarge};
}
ChipTheme ChipTheme::lerp(const ChipTheme& o, double t) const {
    // At t = 0.5 exactly the copy is of o. Padding is not blended below, so this copy decides it.
    ChipTheme r = t < 0.5 ? *this : o;
    r.color = L(color, o.color, t);
    r.selectedColor = L(selectedColor, o.selectedColor, t);
    r.foreground = L(foreground, o.foreground, t);
    r.selectedForeground = L(selectedForeground, o.selectedForeground, t);
    r.disabledColor = L(disabledColor, o.disabledColor, t);
    r.side = L(side, o.side, t);
    // ShapeBorder brings its own lerp(), so no L overload is needed.
    r.shape = shape.lerp(o.shape, t);
    r.labelStyle = L(labelStyle, o.labelStyle, t);
    return r;
}

SegmentedButtonTheme SegmentedButtonTheme::defaults(const ThemeData& th) {
    const auto& c = th.colorScheme;
    return {.selectedColor = c.secondaryContainer, .selectedForeground = c.onSecondaryContainer, .foreground = c.onSurface,
            .outline = c.outline, .labelStyle = th.textTheme.labelLarge};
}
SegmentedButtonTheme SegmentedButtonTheme::lerp(const SegmentedButtonTheme& o, double t) const {
    SegmentedButtonTheme r = t < 0.5 ? *this : o;
    r.selectedColor = L(selectedColor, o.selectedColor, t);
    r.selectedForeground = L(selectedForeground, o.selectedForeground, t);
    r.foreground = L(foreground, o.foreground, t);
    r.outline = L(outline, o.outline, t);
    r.height = L(height, o.height, t);
    r.labelStyle = L(labelStyle, o.labelStyle, t);
    return r;
}

SliderTheme SliderTheme::defaults(const ThemeData& th) {
    const auto& c = th.colorScheme;
    return {.activeTrack = c.primary, .inactiveTrack = c.surfaceContainerHighest, .thumb = c.primary,
            .valueIndicator = c.inverseSurface, .onValueIndicator = c.onInverseSurface, .valueStyle = th.textTheme.labelMedium};
}
SliderTheme SliderTheme::lerp(const SliderTheme& o, double t) const {
    SliderTheme r = t < 0.5 ? *this : o;
    r.activeTrack = L(activeTrack, o.activeTrack, t);
    r.inactiveTrack = L(inactiveTrack, o.inactiveTrack, t);
    r.thumb = L(thumb, o.thumb, t);
    r.valueIndicator = L(valueIndicator, o.valueIndicator, t);
    r.onValueIndicator = L(onValueIndicator, o.onValueIndicator, t);
    r.trackHeight = L(trackHeight, o.trackHeight, t);
    r.thumbRadius = L(thumbRadius, o.thumbRadius, t);
    r.valueStyle = L(valueStyle, o.valueStyle, t);
    return r;
}

TabBarTheme TabBarTheme::defaults(const ThemeData& th) {
    const auto& c = th.colorScheme;
    return {.indicator = c.primary, .selectedLabel = c.primary, .unselectedLabel = c.onSurfaceVariant,
            .divider = c.outlineVariant, .labelStyle = th.textTheme.titleSmall};
}
TabBarTheme TabBarTheme::lerp(const TabBarTheme& o, double t) const {
    // indicatorWeight is not blended below: from 3 to 5 it stays 3 until t = 0.5, then is 5.
    TabBarTheme r = t < 0.5 ? *this : o;
    r.indicator = L(indicator, o.indicator, t);
    r.selectedLabel = L(selectedLabel, o.selectedLabel, t);
    r.unselectedLabel = L(unselectedLabel, o.unselectedLabel, t);
    r.divider = L(divider, o.divider, t);
    r.labelStyle = L(labelStyle, o.labelStyle, t);
    return r;
}

NavigationBarTheme NavigationBarTheme::defaults(const ThemeData& th) {
    const auto& c = th.colorScheme;
    return {.background = c.surfaceContainer, .indicator = c.secondaryContainer, .selectedIcon = c.onSecondaryContainer,
            .unselectedIcon = c.onSurfaceVariant, .selectedLabel = c.onSurface, .unselectedLabel = c.onSurfaceVariant,
            .labelStyle = th.textTheme.labelMedium};
}
NavigationBarTheme NavigationBarTheme::lerp(const NavigationBarTheme& o, double t) const {
    NavigationBarTheme r = t < 0.5 ? *this : o;
    r.background = L(background, o.background, t);
    r.indicator = L(indicator, o.indicator, t);
    r.selectedIcon = L(selectedIcon, o.selectedIcon, t);
    r.unselectedIcon = L(unselectedIcon, o.unselectedIcon, t);
    r.selectedLabel = L(selectedLabel, o.selectedLabel, t);
    r.unselectedLabel = L(unselectedLabel, o.unselectedLabel, t);
    r.height = L(height, o.height, t);
    r.indicatorShape = indicatorShape.lerp(o.indicatorShape, t);
    r.labelStyle = L(labelStyle, o.labelStyle, t);
    return r;
}

DropdownTheme DropdownTheme::defaults(const ThemeData& th) {
    const auto& c = th.colorScheme;
    // merge() lays the given colour over bodySmall and keeps its size. error and errorStyle hold
    // the colour separately, so overriding one leaves the other as it was.
    return {.fill = colors::transparent, .menuBackground = c.surfaceContainer, .selectedItem = c.secondaryContainer,
            .border = c.outline, .focusedBorder = c.primary, .error = c.error, .textStyle = th.textTheme.bodyLarge,
            .labelStyle = th.textTheme.bodySmall.merge({.color = c.onSurfaceVariant}),
            .errorStyle = th.textTheme.bodySmall.merge({.color = c.error})};
}
DropdownTheme DropdownTheme::lerp(const DropdownTheme& o, double t) const {
    DropdownTheme r = t < 0.5 ? *this : o;
    r.fill = L(fill, o.fill, t);
    r.menuBackground = L(menuBackground, o.menuBackground, t);
    r.selectedItem = L(selectedItem, o.selectedItem, t);
    r.border = L(border, o.border, t);
    r.focusedBorder = L(focusedBorder, o.focusedBorder, t);
    r.error = L(error, o.error, t);
    r.textStyle = L(textStyle, o.textStyle, t);
    r.labelStyle = L(labelStyle, o.labelStyle, t);
    r.errorStyle = L(errorStyle, o.errorStyle, t);
    return r;
}

DatePickerTheme DatePickerTheme::defaults(const ThemeData& th) {
    const auto& c = th.colorScheme;
    // Alpha 97 of 255 leaves disabled days about 38 % opaque.
    return {.background = c.surfaceContainerHigh, .headerForeground = c.onSurfaceVariant, .dayForeground = c.onSurface,
            .selectedDay = c.primary, .onSelectedDay = c.onPrimary, .today = c.primary,
            .disabledDay = c.onSurface.withAlpha(97), .headerStyle = th.textTheme.headlineSmall,
            .dayStyle = th.textTheme.bodyLarge, .weekdayStyle = th.textTheme.bodySmall};
}
DatePickerTheme DatePickerTheme::lerp(const DatePickerTheme& o, double t) const {
    // The three text styles come from this copy whole, colour included, and so change at t = 0.5.
    DatePickerTheme r = t < 0.5 ? *this : o;
    r.background = L(background, o.background, t);
    r.headerForeground = L(headerForeground, o.headerForeground, t);
    r.dayForeground = L(dayForeground, o.dayForeground, t);
    r.selectedDay = L(selectedDay, o.selectedDay, t);
    r.onSelectedDay = L(onSelectedDay, o.onSelectedDay, t);
    r.today = L(today, o.today, t);
    r.disabledDay = L(disabledDay, o.disabledDay, t);
    r.radius = L(radius, o.radius, t);
    return r;
}

BadgeTheme BadgeTheme::defaults(const ThemeData& th) {
    const auto& c = th.colorScheme;
    return {.background = c.error, .foreground = c.onError, .textStyle = th.textTheme.labelSmall};
}
BadgeTheme BadgeTheme::lerp(const BadgeTheme& o, double t) const {
    BadgeTheme r = t < 0.5 ? *this : o;
    r.background = L(background, o.background, t);
    r.foreground = L(foreground, o.foreground, t);
    return r;
}

ExpansionTileTheme ExpansionTileTheme::defaults(const ThemeData& th) {
    const auto& c = th.colorScheme;
    // Both backgrounds are transparent, so what lies behind the tile shows through.
    return {.background = colors::transparent, .collapsedBackground = colors::transparent, .icon = c.onSurfaceVariant,
            .text = c.onSurface, .childrenPadding = EdgeInsetsDirectional{.start = 16, .end = 16}};
}
ExpansionTileTheme ExpansionTileTheme::lerp(const ExpansionTileTheme& o, double t) const {
    ExpansionTileTheme r = t < 0.5 ? *this : o;
    r.background = L(background, o.background, t);
    r.collapsedBackground = L(collapsedBackground, o.collapsedBackground, t);
    r.icon = L(icon, o.icon, t);
    r.text = L(text, o.text, t);
    return r;
}

SearchFieldTheme SearchFieldTheme::defaults(const ThemeData& th) {
    const auto& c = th.colorScheme;
    return {.fill = c.surfaceContainerHigh, .foreground = c.onSurface, .hint = c.onSurfaceVariant, .icon = c.onSurfaceVariant,
            .textStyle = th.textTheme.bodyLarge};
}
SearchFieldTheme SearchFieldTheme::lerp(const SearchFieldTheme& o, double t) const {
    SearchFieldTheme r = t < 0.5 ? *this : o;
    r.fill = L(fill, o.fill, t);
    r.foreground = L(foreground, o.foreground, t);
    r.hint = L(hint, o.hint, t);
    r.icon = L(icon, o.icon, t);
    r.shape = shape.lerp(o.shape, t);
    return r;
}

RefreshTheme RefreshTheme::defaults(const ThemeData& th) {
    return {.color = th.colorScheme.primary, .background = th.colorScheme.surfaceContainerLow};
}
RefreshTheme RefreshTheme::lerp(const RefreshTheme& o, double t) const {
    RefreshTheme r = t < 0.5 ? *this : o;
    r.color = L(color, o.color, t);
    r.background = L(background, o.background, t);
    // A stroke going from 2.5 to 3.5 is 2.75 at t = 0.25.
    r.strokeWidth = L(strokeWidth, o.strokeWidth, t);
    return r;
}

}  // namespace tk
