/*
 * Converts colours between packed ARGB and HSL, and measures and mixes them, in pure functions
 * that share no state. Channels are unpacked to doubles, worked on there and rounded to bytes only
 * when a colour is packed again. contrast builds on luminance, and hslColour goes through Hsl::at
 * for its lightness clamp.
 */
#include "lib/core/looks/colour_maths.h"

#include <algorithm>
#include <cmath>

namespace mer::looks {
namespace colour_maths_impl {

double channel(quint32 argb, int shift) { return double((argb >> shift) & 0xFFu) / 255.0; }

// std::fmod keeps the sign of its first argument, so a negative remainder is lifted by m: -30
// modulo 360 gives 330.
double positiveMod(double a, double m) {
    const double r = std::fmod(a, m);
    return r < 0 ? r + m : r;
}

quint32 toByte(double v) {
    const double r = std::round(v * 255.0);
    return quint32(std::clamp(r, 0.0, 255.0));
}

double linear(double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

}  // namespace colour_maths_impl

Hsl Hsl::of(quint32 argb) {
    using namespace colour_maths_impl;
    const double r = channel(argb, 16), g = channel(argb, 8), b = channel(argb, 0);
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double d = mx - mn;
    const double l = (mx + mn) / 2;
    // Leaves before d becomes a divisor. Black and white end here too, where 1 - |2l - 1| would be
    // 0.
    if (d < 1e-9) return Hsl{0, 0, l};
    const double s = std::clamp(d / (1 - std::abs(2 * l - 1)), 0.0, 1.0);
    double sector;
    // Reds leaning to blue make (g - b) / d negative: 0xFFFF0080 gives about -0.5, wrapped to 5.5,
    // so a hue near 330.
    if (mx == r)
        sector = positiveMod((g - b) / d, 6);
    else if (mx == g)
        sector = (b - r) / d + 2;
    else
        sector = (r - g) / d + 4;
    return Hsl{positiveMod(sector * 60, 360), s, l};
}

Hsl Hsl::at(double hue, double sat, double light) const { return Hsl{hue, sat, std::clamp(light, 0.0, 1.0)}; }

quint32 Hsl::argb() const {
    using namespace colour_maths_impl;
    // c is the spread between strongest and weakest channel, m the amount that lifts the three to
    // the lightness. Hue 210 with s and l 0.5 gives c 0.5, x 0.25, m 0.25 and sector 3, so
    // 0xFF4080BF.
    const double c = (1 - std::abs(2 * l - 1)) * s;
    const double x = c * (1 - std::abs(positiveMod(h / 60, 2) - 1));
    const double m = l - c / 2;
    const int sector = int(positiveMod(std::floor(h / 60), 6));
    double r = 0, g = 0, b = 0;
    switch (sector) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    return 0xFF000000u | (toByte(r + m) << 16) | (toByte(g + m) << 8) | toByte(b + m);
}

quint32 hslColour(double h, double s, double l) { return Hsl{}.at(h, s, l).argb(); }

double luminance(quint32 argb) {
    using namespace colour_maths_impl;
    return 0.2126 * linear(channel(argb, 16)) + 0.7152 * linear(channel(argb, 8)) + 0.0722 * linear(channel(argb, 0));
}

double contrast(quint32 a, quint32 b) {
    using namespace colour_maths_impl;
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

quint32 mixColor(quint32 a, quint32 b, double t) {
    using namespace colour_maths_impl;
    quint32 out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double x = double((a >> shift) & 0xFFu), y = double((b >> shift) & 0xFFu);
        out |= quint32(std::clamp(std::round(x * (1 - t) + y * t), 0.0, 255.0)) << shift;
    }
    return out;
}

}  // namespace mer::looks
