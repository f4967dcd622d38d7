/*
 * Builds the app's light or dark theme from a palette, and the theme mode, delegates and locales
 * that go with it. buildTheme first turns the palette into a Look, and most colours below come
 * from that one object, so the colour scheme, text styles and component settings agree with each
 * other. The toolkit's base theme is made from the scheme and its text styles are then adjusted;
 * after that the component settings are filled in and attached as extensions. High contrast mostly
 * swaps faint dividers for thicker ink borders along the way. Nothing here keeps state between
 * calls.
 */
#include "lib/ui/app/theme.h"

#include "lib/core/look/look.h"
#include "lib/l10n/languages.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "toolkit/themes/component_themes.h"

namespace mer {

namespace {

tk::Color mix(tk::Color a, tk::Color b, double t) { return tk::Color(mixColor(a.argb, b.argb, t)); }

// A size or weight of 0 means "not set": font(0, 600) fixes the family and the weight and leaves
// the size as a new TextStyle has it.
tk::TextStyle font(double size, int weight) {
    tk::TextStyle s;
    s.fontFamily = QString::fromLatin1(kAppFont);
    if (size > 0) s.fontSize = size;
    if (weight > 0) s.fontWeight = weight;
    return s;
}

// Works on its own copy, so the caller must assign the result back. Height and weight change only
// when given; otherwise those of `s` stay.
tk::TextStyle withColor(tk::TextStyle s, tk::Color c, std::optional<double> height = std::nullopt,
                        std::optional<int> weight = std::nullopt) {
    s.color = c;
    if (height) s.height = height;
    if (weight) s.fontWeight = weight;
    return s;
}

}  // namespace

// The match is exact and case-sensitive, so an unknown or empty word gets 18, the same radius
// AppComponentThemes::Field starts with.
double fieldRadius(const QString& shape) {
    if (shape == u"round") return 27;
    if (shape == u"sharp") return 8.1;
    if (shape == u"cut") return 3;
    return 18;
}

tk::ThemeData buildTheme(const ThemePalette& palette, tk::Brightness brightness, const MerStyle& style,
                         bool highContrast) {
    const bool dark = brightness == tk::Brightness::dark;
    // High contrast is already worked into these colours; the highContrast checks further down
    // only add borders or pick another of them.
    const Look look = Look::of(palette, dark, highContrast);
    const tk::Color ground = look.ground, ink = look.ink, title = look.title, muted = look.muted;
    const tk::Color accent = look.accent, onAccent = look.onAccent, vivid = look.vivid, onVivid = look.onVivid;
    const tk::Color tile = look.tile, raised = look.raised, tint = look.hair, divider = look.divider;
    const tk::Color loud = look.loud, onLoud = look.onLoud;

    // Colour scheme.
    tk::ColorScheme cs;
    cs.brightness = brightness;
    cs.primary = cs.secondary = accent;
    cs.onPrimary = cs.onSecondary = onAccent;
    cs.primaryContainer = cs.secondaryContainer = raised;
    cs.onPrimaryContainer = cs.onSecondaryContainer = title;
    cs.tertiary = look.accent2;
    cs.onTertiary = ground;
    // The error pair is fixed for each brightness and does not follow the palette: a light tone on
    // dark grounds, a deep one on light grounds.
    cs.error = dark ? tk::Color(0xFFFFB4A9) : tk::Color(0xFFB42318);
    cs.onError = dark ? tk::Color(0xFF5B1008) : tk::colors::white;
    cs.surface = cs.surfaceContainerLowest = ground;
    cs.onSurface = ink;
    cs.surfaceContainerLow = cs.surfaceContainer = cs.surfaceContainerHigh = tile;
    cs.surfaceContainerHighest = raised;
    cs.onSurfaceVariant = muted;
    cs.outline = highContrast ? muted : mix(muted, ground, 0.25);
    cs.outlineVariant = divider;
    cs.inverseSurface = loud;
    cs.onInverseSurface = onLoud;
    cs.surfaceTint = tk::colors::transparent;

    // Everything in the scheme must be set by now, since the base theme is derived from it here.
    tk::ThemeData t = tk::ThemeData::fromScheme(cs, QString::fromLatin1(kAppFont));
    t.scaffoldBackground = tk::colors::transparent;  // pages draw their own ground

    // Text styles: body colour ink, display colour title, then the headings.
    tk::TextTheme& tt = t.textTheme;
    for (tk::TextStyle* s : {&tt.displayLarge, &tt.displayMedium, &tt.displaySmall, &tt.headlineLarge,
                             &tt.headlineMedium, &tt.headlineSmall})
        s->color = title;
    for (tk::TextStyle* s : {&tt.titleLarge, &tt.titleMedium, &tt.titleSmall, &tt.bodyLarge, &tt.bodyMedium,
                             &tt.bodySmall, &tt.labelLarge, &tt.labelMedium, &tt.labelSmall})
        s->color = ink;
    // Runs after the two loops above and wins where they overlap: titleLarge, for one, goes from
    // ink to title, with line height 1.25 and weight 600. The label styles are not in this list
    // and keep ink.
    for (tk::TextStyle* s : {&tt.displayLarge, &tt.displayMedium, &tt.displaySmall, &tt.headlineLarge,
                             &tt.headlineMedium, &tt.headlineSmall, &tt.titleLarge, &tt.titleMedium, &tt.titleSmall})
        *s = withColor(*s, title, 1.25, 600);
    // No weight is passed for the body styles, so they keep the one from the base theme.
    tt.bodyLarge = withColor(tt.bodyLarge, ink, 1.55);
    tt.bodyMedium = withColor(tt.bodyMedium, ink, 1.55);
    tt.bodySmall = withColor(tt.bodySmall, muted, 1.45);

    const tk::BorderSide fieldSide = highContrast ? tk::BorderSide{ink, 1.5} : tk::BorderSide{divider, 1};

    // The components.
    AppComponentThemes c;
    c.appBarBackground = tk::colors::transparent;
    c.appBarForeground = title;
    c.appBarTitle = withColor(font(19, 600), title);
    c.systemBars = overlayFor(brightness);
    // Without high contrast the box gets no side at all, and the card stands out by its tile
    // colour alone.
    c.card = {tile, style.box(22, highContrast ? std::optional<tk::BorderSide>(tk::BorderSide{ink, 1.5}) : std::nullopt)};
    c.dividerColor = divider;
    c.listTileShape = style.box(22);
    c.listTileIcon = accent;
    c.listTileText = ink;
    c.icon = title;

    c.filled.background = loud;
    c.filled.foreground = onLoud;
    c.filled.disabledBackground = raised;
    c.filled.disabledForeground = muted;
    c.filled.icon = onLoud;
    c.filled.minHeight = 56;
    // The pill is made for the same number as minHeight; change the two together. The outlined and
    // floating buttons follow the same pattern.
    c.filled.shape = style.pill(56);
    c.filled.text = font(16.5, 600);

    c.outlined.foreground = title;
    c.outlined.icon = accent;
    // In high contrast the fill goes away and the button is marked by its thicker side, 1.5
    // instead of 1.
    c.outlined.background = highContrast ? tk::colors::transparent : tile;
    c.outlined.side = tk::BorderSide{tint, highContrast ? 1.5 : 1.0};
    c.outlined.minHeight = 54;
    c.outlined.shape = style.pill(54);
    c.outlined.text = font(16, 600);

    c.text.foreground = highContrast ? ink : accent;
    c.text.icon = c.text.foreground;
    // Both minimums are zero so that text buttons can sit tight in a line; without this minWidth
    // would stay at its default of 64.
    c.text.minHeight = 0;
    c.text.minWidth = 0;
    c.text.text = font(0, 600);

    c.floating.background = loud;
    c.floating.foreground = onLoud;
    c.floating.icon = onLoud;
    c.floating.minHeight = 56;
    c.floating.shape = style.pill(56);
    c.floating.text = font(16, 600);

    c.field.fill = tile;
    // Fields take a plain radius from the shape word instead of a box from the style: "cut" gives
    // 3, "sharp" 8.1.
    c.field.radius = fieldRadius(style.shape);
    c.field.border = fieldSide;
    c.field.focusedBorder = {accent, 2};
    c.field.label = c.field.hint = muted;
    c.field.prefixIcon = c.field.suffixIcon = accent;

    c.snackBar = {loud, style.box(18)};
    c.snackBarText = onLoud;
    // Only the top corners are rounded, 34 each, as the sheet's lower edge meets the bottom of the
    // screen.
    c.bottomSheet = {dark ? mix(tile, ground, 0.45) : ground,
                     tk::ShapeBorder::rounded(tk::Radii{34, 34, 0, 0}, tk::BorderSide{divider, 1})};
    c.dragHandle = tint;
    c.dialog = {dark ? mix(tile, ground, 0.25) : ground, style.box(28, tk::BorderSide{divider, 1})};
    c.popupMenu = {tile, style.box(18, tk::BorderSide{divider, 1})};
    c.progress = accent;
    c.progressTrack = raised;

    // The toolkit's own component themes.
    tk::ChipTheme chip = tk::ChipTheme::defaults(t);
    chip.color = tile;
    chip.selectedColor = raised;
    chip.foreground = ink;
    chip.selectedForeground = title;
    chip.side = highContrast ? tk::BorderSide{ink, 1.5} : tk::BorderSide{divider, 1};
    chip.shape = style.pill(34);
    chip.labelStyle = withColor(font(0, 0), ink);

    tk::SegmentedButtonTheme seg = tk::SegmentedButtonTheme::defaults(t);
    seg.selectedColor = vivid;
    seg.selectedForeground = onVivid;
    seg.foreground = ink;
    seg.outline = highContrast ? ink : tint;
    seg.height = 44;

    tk::TabBarTheme tabs = tk::TabBarTheme::defaults(t);
    tabs.indicator = accent;
    tabs.divider = divider;
    tabs.selectedLabel = title;
    tabs.unselectedLabel = muted;

    tk::RefreshTheme refresh = tk::RefreshTheme::defaults(t);
    refresh.color = accent;
    refresh.background = raised;

    // Attached last, once c, chip, seg, tabs and refresh hold their final values.
    t.withExtension(style)
        .withExtension(MerLook(look))
        .withExtension(c)
        .withExtension(chip)
        .withExtension(seg)
        .withExtension(tabs)
        .withExtension(refresh)
        .withExtension(glowTransitions())
        // The kit's cards take their border from here: ink in high contrast.
        .withExtension(MerCardTheme{highContrast ? std::optional<tk::BorderSide>(tk::BorderSide{ink, 1.5}) : std::nullopt});
    return t;
}

// An unset setting equals neither word, so it falls through to the system mode like any unknown
// word.
tk::ThemeMode themeModeOf(const std::optional<QString>& setting) {
    if (setting == u"light") return tk::ThemeMode::light;
    if (setting == u"dark") return tk::ThemeMode::dark;
    return tk::ThemeMode::system;
}

std::vector<tk::DelegatePtr> toolkitDelegates() {
    // The toolkit's list starts with its labels borrowed for "ckb" from "ar".
    return tk::ToolkitLabels::delegates();
}

std::vector<tk::DelegatePtr> appDelegates() {
    std::vector<tk::DelegatePtr> out{appLocalizationsDelegate()};
    // The loop runs over a fresh vector that nobody else holds, so its pointers can be moved out.
    for (tk::DelegatePtr& d : toolkitDelegates()) out.push_back(std::move(d));
    return out;
}

std::vector<tk::Locale> supportedLocales() {
    std::vector<tk::Locale> out;
    // A locale here is the language code alone; its second part is left empty.
    for (const QString& code : appLanguages()) out.push_back(tk::Locale{code, {}});
    return out;
}

}  // namespace mer
