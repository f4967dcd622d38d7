/*
 * Declares one plain struct per control, each holding the colours, sizes and text styles that
 * control draws with. Sizes and shapes that do not depend on the theme sit in member initialisers,
 * while component_themes.cpp fills the colours and text styles from it. A shared macro gives the
 * structs the same lookup, defaults, blend and equality, which lets a theme carry and blend them
 * alike.
 */
#pragma once
// The look of each control, as theme extensions. A control reads
// `XTheme::of(ctx)`: the theme's extension when there is one, else defaults
// drawn from the colour scheme. Each blends with lerp() in an animated change.
//
//   theme.withExtension(tk::ChipTheme{.selectedColor = 0xFF6750A4, ...});
#include "toolkit/paint/shapes.h"
#include "toolkit/theme.h"

namespace tk {

// Adds no constructor, so the structs stay aggregates that designated initialisers can fill.
// Equality is defaulted and takes in a new field by itself; lerp() is written by hand and has to
// be given it, or the field switches at t = 0.5.
#define MER_THEME_COMMON(T)                                   \
    static T of(BuildContext& context);                       \
    static T defaults(const ThemeData& theme);                \
    T lerp(const T& other, double t) const;                   \
    bool operator==(const T&) const = default;

// Fields must keep the order that the initialisers in defaults() use: C++20 rejects designators
// out of declaration order.
struct ChipTheme {
    Color color, selectedColor, foreground, selectedForeground;
    Color disabledColor;
    std::optional<BorderSide> side;  // unselected border
    ShapeBorder shape = ShapeBorder::stadium();
    TextStyle labelStyle;
    Insets padding = EdgeInsetsDirectional{.start = 8, .top = 4, .end = 10, .bottom = 4};
    MER_THEME_COMMON(ChipTheme)
};

struct SegmentedButtonTheme {
    Color selectedColor, selectedForeground, foreground, outline;
    double height = 40;
    TextStyle labelStyle;
    MER_THEME_COMMON(SegmentedButtonTheme)
};

struct SliderTheme {
    Color activeTrack, inactiveTrack, thumb, valueIndicator, onValueIndicator;
    double trackHeight = 4, thumbRadius = 10;
    TextStyle valueStyle;
    MER_THEME_COMMON(SliderTheme)
};

struct TabBarTheme {
    Color indicator, selectedLabel, unselectedLabel, divider;
    double indicatorWeight = 3;
    TextStyle labelStyle;
    MER_THEME_COMMON(TabBarTheme)
};

struct NavigationBarTheme {
    Color background, indicator, selectedIcon, unselectedIcon, selectedLabel, unselectedLabel;
    double height = 72;
    ShapeBorder indicatorShape = ShapeBorder::stadium();
    TextStyle labelStyle;
    MER_THEME_COMMON(NavigationBarTheme)
};

struct DropdownTheme {
    Color fill, menuBackground, selectedItem, border, focusedBorder, error;
    double radius = 8;
    TextStyle textStyle, labelStyle, errorStyle;
    MER_THEME_COMMON(DropdownTheme)
};

struct DatePickerTheme {
    Color background, headerForeground, dayForeground, selectedDay, onSelectedDay, today, disabledDay;
    double radius = 28;
    TextStyle headerStyle, dayStyle, weekdayStyle;
    MER_THEME_COMMON(DatePickerTheme)
};

struct BadgeTheme {
    Color background, foreground;
    double smallSize = 6, largeSize = 16;
    TextStyle textStyle;
    MER_THEME_COMMON(BadgeTheme)
};

struct ExpansionTileTheme {
    Color background, collapsedBackground, icon, text;
    // Has no initialiser: a struct built without it gets Insets{}, while defaults() sets 16 at
    // start and end.
    Insets childrenPadding;
    MER_THEME_COMMON(ExpansionTileTheme)
};

struct SearchFieldTheme {
    Color fill, foreground, hint, icon;
    ShapeBorder shape = ShapeBorder::stadium();
    TextStyle textStyle;
    MER_THEME_COMMON(SearchFieldTheme)
};

struct RefreshTheme {
    Color color, background;
    double strokeWidth = 2.5;
    MER_THEME_COMMON(RefreshTheme)
};

#undef MER_THEME_COMMON

}  // namespace tk
