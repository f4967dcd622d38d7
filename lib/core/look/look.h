#pragma once
// The colour maths of the look: WCAG 2 luminance and contrast, mixing, the
// HSL form of a colour, and the fifteen colour roles (Look) that one fixed
// derivation makes from a theme palette, so that a theme of any hue keeps
// its texts and controls readable.
//
// Colours are 32-bit ARGB whole numbers (0xAARRGGBB). Every colour made here
// is opaque.
#include "lib/core/catalog/themes.h"

#include <QtGlobal>
#include <cstddef>
#include <optional>

namespace mer {

// Relative luminance (WCAG 2) of the colour's red, green and blue; alpha is
// ignored. 0 for black, 1 for white.
double luminance(quint32 argb);
// (lighter + 0.05) / (darker + 0.05) of the two luminances: 1 to 21, symmetric.
double contrast(quint32 a, quint32 b);
// Per channel round(a·(1 − t) + b·t), halves away from zero; alpha 0xFF.
quint32 mixColor(quint32 a, quint32 b, double t);

// Components to replace in Hsl::at; an absent one is kept.
struct HslParts {
    std::optional<double> h;
    std::optional<double> s;
    std::optional<double> l;
};

// A colour as hue (degrees), saturation and lightness (0 to 1).
class Hsl {
public:
    Hsl(double h, double s, double l) : h(h), s(s), l(l) {}
    // 0 <= h < 360; greys have hue and saturation 0.
    static Hsl of(quint32 argb);
    // A copy with the given components replaced. The lightness (new or kept)
    // is clamped to 0..1; hue and saturation are taken as they are.
    Hsl at(const HslParts& parts) const;
    // The opaque ARGB colour; any hue is taken modulo 360.
    quint32 argb() const;

    double h;
    double s;
    double l;
};

class MerLook;

// The fifteen colour roles of a screen, made only by Look::of.
class Look {
public:
    // Pure and always ends: every search is bounded, and a ratio that cannot
    // be reached leaves the colour of the last round.
    static Look of(const ThemePalette& palette, bool dark, bool highContrast = false);

    quint32 ground = 0xFFFFFFFF;
    quint32 ink = 0xFF000000;
    quint32 title = 0xFF000000;
    quint32 muted = 0xFF000000;
    quint32 accent = 0xFF000000;
    quint32 onAccent = 0xFFFFFFFF;
    quint32 vivid = 0xFF000000;
    quint32 onVivid = 0xFFFFFFFF;
    quint32 accent2 = 0xFF000000;
    quint32 tile = 0xFFFFFFFF;
    quint32 raised = 0xFFFFFFFF;
    quint32 hair = 0xFF000000;
    quint32 divider = 0xFF000000;
    quint32 loud = 0xFF000000;
    quint32 onLoud = 0xFFFFFFFF;

    // All fifteen roles equal (MerLook compares fewer).
    bool operator==(const Look&) const = default;

private:
    friend class MerLook;  // blends two looks during a theme change
    Look() = default;
};

namespace look_detail {
// The text-colour search of Look::of: at most 40 steps of 0.01 in lightness
// (up on dark grounds, down on light ones) until the contrast against
// `against` reaches 7; the colour of the last step either way.
quint32 reads(Hsl hsl, quint32 against, bool dark);
}  // namespace look_detail

// The palettes Look derives from when a theme carries no look of its own.
const ThemePalette& builtInLightPalette();
const ThemePalette& builtInDarkPalette();

}  // namespace mer
