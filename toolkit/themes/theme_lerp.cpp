/*
 * Computes the theme between two others for an animated change. ThemeData::lerp sends the scheme
 * and text theme through the helpers above it, then blends the extensions one by one with the
 * function each entry carries. What is not blended is taken from the nearer theme and switches at
 * t = 0.5.
 */
#include "toolkit/animation/curves.h"
#include "toolkit/theme.h"

namespace tk {

namespace {

ColorScheme lerpScheme(const ColorScheme& a, const ColorScheme& b, double t) {
    // A colour missing from the list below would come from this copy and jump halfway.
    ColorScheme s = t < 0.5 ? a : b;
    auto L = [t](Color x, Color y) { return lerpValue(x, y, t); };
#define MER_LERP(f) s.f = L(a.f, b.f);
    MER_LERP(primary) MER_LERP(onPrimary) MER_LERP(primaryContainer) MER_LERP(onPrimaryContainer)
    MER_LERP(secondary) MER_LERP(onSecondary) MER_LERP(secondaryContainer) MER_LERP(onSecondaryContainer)
    MER_LERP(tertiary) MER_LERP(onTertiary) MER_LERP(error) MER_LERP(onError)
    MER_LERP(surface) MER_LERP(onSurface) MER_LERP(onSurfaceVariant)
    MER_LERP(surfaceContainerLowest) MER_LERP(surfaceContainerLow) MER_LERP(surfaceContainer)
    MER_LERP(surfaceContainerHigh) MER_LERP(surfaceContainerHighest)
    MER_LERP(outline) MER_LERP(outlineVariant) MER_LERP(inverseSurface) MER_LERP(onInverseSurface)
    MER_LERP(surfaceTint) MER_LERP(shadow) MER_LERP(scrim)
#undef MER_LERP
    return s;
}

TextStyle lerpStyle(const TextStyle& a, const TextStyle& b, double t) {
    // Weight, family and the other fields not blended below switch with this copy.
    TextStyle s = t < 0.5 ? a : b;
    s.color = lerpValue(a.color, b.color, t);
    s.fontSize = lerpValue(a.fontSize, b.fontSize, t);
    s.letterSpacing = lerpValue(a.letterSpacing, b.letterSpacing, t);
    s.height = lerpValue(a.height, b.height, t);
    return s;
}

TextTheme lerpText(const TextTheme& a, const TextTheme& b, double t) {
    // Starts empty, not as a copy: a style left out of the list would lose its values.
    TextTheme s;
#define MER_LERP(f) s.f = lerpStyle(a.f, b.f, t);
    MER_LERP(displayLarge) MER_LERP(displayMedium) MER_LERP(displaySmall)
    MER_LERP(headlineLarge) MER_LERP(headlineMedium) MER_LERP(headlineSmall)
    MER_LERP(titleLarge) MER_LERP(titleMedium) MER_LERP(titleSmall)
    MER_LERP(bodyLarge) MER_LERP(bodyMedium) MER_LERP(bodySmall)
    MER_LERP(labelLarge) MER_LERP(labelMedium) MER_LERP(labelSmall)
#undef MER_LERP
    return s;
}

}  // namespace

ThemeData ThemeData::lerp(const ThemeData& a, const ThemeData& b, double t) {
    // Returns the ends untouched, which also clamps a curve that overshoots.
    if (t <= 0) return a;
    if (t >= 1) return b;
    ThemeData out = t < 0.5 ? a : b;
    out.colorScheme = lerpScheme(a.colorScheme, b.colorScheme, t);
    out.textTheme = lerpText(a.textTheme, b.textTheme, t);
    out.scaffoldBackground = lerpValue(a.scaffoldBackground, b.scaffoldBackground, t);
    // out holds the nearer theme's extensions, so one found in a single theme appears or goes at t
    // = 0.5. An entry with no lerp function likewise keeps the nearer value.
    for (auto& [type, ext] : out.extensions_) {
        auto ia = a.extensions_.find(type);
        auto ib = b.extensions_.find(type);
        if (ia == a.extensions_.end() || ib == b.extensions_.end() || !ext.lerp) continue;
        ext.value = ext.lerp(ia->second.value.get(), ib->second.value.get(), t);
    }
    return out;
}

}  // namespace tk
