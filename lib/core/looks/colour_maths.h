#pragma once
// Colour maths of the theme recipes: HSL conversion, WCAG 2 relative
// luminance and contrast, and channel mixing. Colours are 0xAARRGGBB; every
// colour made here is opaque.
#include <QtGlobal>

namespace mer::looks {

struct Hsl {
    double h = 0;  // degrees; of() gives 0 <= h < 360
    double s = 0;  // 0..1
    double l = 0;  // 0..1

    static Hsl of(quint32 argb);
    // A copy with the given parts replaced; the lightness (new or kept) is
    // clamped to 0..1, hue and saturation are taken as given.
    Hsl withH(double hue) const { return at(hue, s, l); }
    Hsl withS(double sat) const { return at(h, sat, l); }
    Hsl withL(double light) const { return at(h, s, light); }
    Hsl at(double hue, double sat, double light) const;
    // Each channel rounded half away from zero and clamped; alpha 0xFF.
    quint32 argb() const;
};

// An opaque colour from HSL parts (lightness clamped).
quint32 hslColour(double h, double s, double l);

// Relative luminance (alpha ignored).
double luminance(quint32 argb);
// (lighter + 0.05) / (darker + 0.05), 1 to 21.
double contrast(quint32 a, quint32 b);
// Per channel round(a·(1 − t) + b·t), halves away from zero; alpha 0xFF.
quint32 mixColor(quint32 a, quint32 b, double t);

inline quint32 opaque(quint32 argb) { return argb | 0xFF000000u; }

}  // namespace mer::looks
