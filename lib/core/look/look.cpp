/*
 * Derives the colours of a look from a theme palette, for a light or dark ground. One hue and one
 * working saturation are taken from the palette, and each role is then a lightness of that hue or
 * a mix with the ground. Where text must be readable, the lightness moves in steps of 0.01 until a
 * contrast ratio is met or the rounds run out. The order of the steps matters: accent and text are
 * measured against the raised surface, and the lines are mixed from the finished accent.
 */
#include "lib/core/look/look.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace {

constexpr quint32 kBlack = 0xFF000000;
constexpr quint32 kWhite = 0xFFFFFFFF;

double channel(quint32 argb, int shift) { return double((argb >> shift) & 0xFF) / 255.0; }

double linear(double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// a modulo n, never negative.
double modPos(double a, double n) {
    // fmod keeps the sign of a, so -30 modulo 360 needs the added n to become 330. A tiny negative
    // plus n can round to n itself, which the last line folds back.
    double r = std::fmod(a, n);
    if (r < 0) r += n;
    return r >= n ? r - n : r;
}

quint32 toByte(double v) {
    const double r = std::round(v * 255.0);  // halves away from zero
    // Clamped because a value outside 0 to 255 would spill into the neighbouring channel when
    // rgb() shifts it.
    return quint32(std::clamp(r, 0.0, 255.0));
}

quint32 rgb(quint32 r, quint32 g, quint32 b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

}  // namespace

double luminance(quint32 argb) {
    return 0.2126 * linear(channel(argb, 16)) + 0.7152 * linear(channel(argb, 8)) + 0.0722 * linear(channel(argb, 0));
}

// The order of the arguments does not matter. The result runs from 1 for equal luminance to 21 for
// black and white, 1.05 / 0.05.
double contrast(quint32 a, quint32 b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// t is the share of b: 0xFFFFFFFF with 0.89 of black gives 255 * 0.11 = 28 in each channel. The
// result is opaque whatever alpha came in.
quint32 mixColor(quint32 a, quint32 b, double t) {
    auto mix = [&](int shift) {
        const double x = double((a >> shift) & 0xFF);
        const double y = double((b >> shift) & 0xFF);
        return quint32(std::clamp(std::round(x * (1 - t) + y * t), 0.0, 255.0));
    };
    return rgb(mix(16), mix(8), mix(0));
}

Hsl Hsl::of(quint32 argb) {
    const double r = channel(argb, 16);
    const double g = channel(argb, 8);
    const double b = channel(argb, 0);
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    const double l = (mx + mn) / 2;
    // Greys have no hue, and this return also keeps the divisions below from dividing by zero. For
    // 0xFF23273B blue is highest, so the sector is (35 - 39) / 24 + 4 = 3.83: hue 230, saturation
    // 0.255, lightness 0.184.
    if (d < 1e-9) return Hsl(0, 0, l);
    const double s = std::clamp(d / (1 - std::abs(2 * l - 1)), 0.0, 1.0);
    double sector;
    if (mx == r)
        sector = modPos((g - b) / d, 6);
    else if (mx == g)
        sector = (b - r) / d + 2;
    else
        sector = (r - g) / d + 4;
    return Hsl(modPos(sector * 60, 360), s, l);
}

// Only the lightness is clamped, so stepping loops may run against 0 or 1 without leaving the
// range.
Hsl Hsl::at(const HslParts& parts) const {
    return Hsl(parts.h.value_or(h), parts.s.value_or(s), std::clamp(parts.l.value_or(l), 0.0, 1.0));
}

quint32 Hsl::argb() const {
    const double c = (1 - std::abs(2 * l - 1)) * s;
    const double x = c * (1 - std::abs(modPos(h / 60, 2) - 1));
    const double m = l - c / 2;
    const double f = std::floor(h / 60);
    // Hue 360 wraps to sector 0. Hue 230 falls in sector 3, where blue gets the full chroma c and
    // green the smaller x.
    int sector = int(std::fmod(f, 6.0));
    if (sector < 0) sector += 6;
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = c, g = x, b = 0; break;
    case 1: r = x, g = c, b = 0; break;
    case 2: r = 0, g = c, b = x; break;
    case 3: r = 0, g = x, b = c; break;
    case 4: r = x, g = 0, b = c; break;
    default: r = c, g = 0, b = x; break;
    }
    return rgb(toByte(r + m), toByte(g + m), toByte(b + m));
}

namespace look_detail {
quint32 reads(Hsl hsl, quint32 against, bool dark) {
    // Moves away from `against`, which must therefore be dark when `dark` is set and light
    // otherwise. After 40 steps the colour is returned even if it is still below 7.
    for (int round = 0; round < 40; ++round) {
        if (contrast(hsl.argb(), against) >= 7) break;
        hsl = hsl.at({.l = hsl.l + (dark ? 0.01 : -0.01)});
    }
    return hsl.argb();
}
}  // namespace look_detail

Look Look::of(const ThemePalette& palette, bool dark, bool highContrast) {
    const bool light = !dark;

    // 1. The hue comes from the accent surface, or from the action colour when
    // the surface is nearly grey and the action is not.
    Hsl base = Hsl::of(palette.accentSurface);
    if (base.s < 0.12 && Hsl::of(palette.action).s > 0.2) base = Hsl::of(palette.action);
    const double H = base.h;

    // 2.-3. Neutral palettes stay grey; others get a working saturation.
    const bool neutral = base.s < 0.12 || base.l > 0.985 || base.l < 0.02;
    // A saturation of 0.18 becomes 0.26, 0.3 rises to 0.62 and 0.95 drops to 0.88. Neutral
    // includes nearly white or black surfaces, so even a saturated one is held to 0.1.
    double S;
    if (neutral)
        S = std::min(base.s, 0.1);
    else if (base.s < 0.24)
        S = base.s + 0.08;
    else
        S = std::clamp(base.s, 0.62, 0.88);

    // 4. The near-black of the hue, and the better of it and white on a colour.
    const quint32 deep = Hsl(H, std::min(S, 0.6), 0.06).argb();
    auto bestOn = [deep](quint32 c) { return contrast(deep, c) >= contrast(kWhite, c) ? deep : kWhite; };

    Look look;
    // 5.
    look.ground = dark ? kBlack : kWhite;
    look.loud = dark ? kWhite : kBlack;
    look.onLoud = look.ground;

    // 6. The strong fill.
    {
        const double sat = neutral ? S : (S >= 0.5 ? std::max(S, 0.7) : S + 0.06);
        const double start = neutral ? (dark ? 0.8 : 0.36) : (dark ? 0.6 : 0.55);
        Hsl v(H, sat, start);
        // Hues such as blue are dark at this lightness; luminance 0.22 gives about 5.4 to 1
        // against the black ground.
        if (dark)
            for (int round = 0; round < 30 && luminance(v.argb()) < 0.22; ++round) v = v.at({.l = v.l + 0.01});
        for (int round = 0; round < 40; ++round) {
            // Chosen anew in each round, as the better text colour can flip. The fill then moves
            // away from it: darker under white, lighter under the near-black.
            const quint32 on = bestOn(v.argb());
            if (contrast(on, v.argb()) >= 4.5) break;
            v = v.at({.l = v.l + (luminance(on) > 0.5 ? -0.01 : 0.01)});
        }
        look.vivid = v.argb();
        look.onVivid = bestOn(look.vivid);
    }

    // 7. Surfaces.
    if (dark) {
        look.tile = mixColor(look.vivid, kBlack, 0.89);
        look.raised = mixColor(look.vivid, kBlack, 0.78);
    } else {
        look.tile = mixColor(Hsl(H, S, 0.55).argb(), kWhite, 0.925);
        look.raised = mixColor(Hsl(H, S, 0.52).argb(), kWhite, 0.85);
    }

    // 8. The accent reads on the raised surface and on the ground.
    {
        const double start = neutral ? (dark ? 0.8 : 0.28) : (dark ? 0.64 : 0.46);
        Hsl a(H, S, start);
        for (int round = 0; round < 60; ++round) {
            if (contrast(a.argb(), look.raised) >= 4.5 && contrast(a.argb(), look.ground) >= 4.5) break;
            a = a.at({.l = a.l + (dark ? 0.01 : -0.01)});
        }
        look.accent = a.argb();
        look.onAccent = bestOn(look.accent);
    }

    // 9. The second hue, without a contrast search.
    {
        // Hues from 60 up to 240 go back by 62 and the others forward by 58: 230 gives 168, and
        // 320 gives 378, which wraps to 18.
        const double hue2 = modPos((H >= 60 && H < 240) ? H - 62 + 360 : H + 58, 360);
        look.accent2 = Hsl(hue2, neutral ? 0.1 : 0.72, dark ? 0.66 : 0.4).argb();
    }

    // Text and lines take the loudest colour and the tile merges with the ground; the fill, raised
    // surface and accents computed above stay.
    if (highContrast) {
        // 12.
        look.title = look.ink = look.muted = look.hair = look.divider = look.loud;
        look.tile = look.ground;
        return look;
    }

    // 10. Text roles, measured against the raised surface.
    look.title = look_detail::reads(Hsl(H, light ? 0.75 * S : S, light ? 0.22 : 0.85), look.raised, dark);
    look.ink = look_detail::reads(Hsl(H, std::min(S, light ? 0.42 : 0.3), light ? 0.11 : 0.94), look.raised, dark);
    // Mixed from the finished ink without a contrast search, so the 7 to 1 aimed at for ink does
    // not carry over.
    look.muted = mixColor(look.ink, look.ground, dark ? 0.34 : 0.3);

    // 11. Lines.
    look.hair = mixColor(look.accent, look.ground, dark ? 0.66 : 0.68);
    // A larger share of ground than in `hair` makes the divider the fainter line.
    look.divider = mixColor(look.accent, look.ground, dark ? 0.78 : 0.8);
    return look;
}

// Values are positional and must follow the field order of ThemePalette. The dark palette differs
// from this one in the first four.
const ThemePalette& builtInLightPalette() {
    static const ThemePalette p{0xFFF3F0EB, 0xFF23273B, 0xFF23273B, 0xFFF3F0EB, 0xFFC7C2FF, 0xFF23273B, 0xFF87849D};
    return p;
}

const ThemePalette& builtInDarkPalette() {
    static const ThemePalette p{0xFF23273B, 0xFFF3F0EB, 0xFFC7C2FF, 0xFF23273B, 0xFFC7C2FF, 0xFF23273B, 0xFF87849D};
    return p;
}

}  // namespace mer
