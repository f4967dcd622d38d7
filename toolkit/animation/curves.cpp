/*
 * Maps progress to eased progress and blends the values that animations move between. Each named
 * curve is a function wrapped in a Curve, whose transform() answers 0 and 1 itself and calls the
 * function only in between.
 */
#include "toolkit/animation/curves.h"

#include "toolkit/paint/canvas.h"

#include <algorithm>
#include <cmath>

namespace tk {

double Curve::transform(double t) const {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return (*f_)(t);
}

Curve Curve::flipped() const {
    auto f = f_;
    // Calls the function directly, without the clamp; the new curve's own transform() already
    // keeps t strictly between 0 and 1.
    return Curve([f](double t) { return 1 - (*f)(1 - t); });
}

Curve cubicCurve(double a, double b, double c, double d) {
    return Curve([a, b, c, d](double t) {
        auto at = [](double p1, double p2, double m) { return 3 * p1 * (1 - m) * (1 - m) * m + 3 * p2 * (1 - m) * m * m + m * m * m; };
        // Find m with x(m) = t by bisection, then read y(m).
        double lo = 0, hi = 1;
        // Each step halves the range, so 40 of them narrow m to about 1e-12. This relies on x
        // rising with m, which holds while a and c lie within 0 to 1.
        for (int i = 0; i < 40; ++i) {
            const double m = (lo + hi) / 2;
            if (at(a, c, m) < t) lo = m;
            else hi = m;
        }
        return at(b, d, (lo + hi) / 2);
    });
}

Curve intervalCurve(double begin, double end, const Curve& curve) {
    return Curve([begin, end, curve](double t) {
        if (t < begin) return 0.0;
        // Tested before the division, so equal `begin` and `end` give a step instead of dividing
        // by zero.
        if (t >= end) return 1.0;
        return curve.transform((t - begin) / (end - begin));
    });
}

namespace curves {
Curve linear() { return Curve(); }
Curve easeIn() { return cubicCurve(0.42, 0, 1, 1); }
Curve easeOut() { return cubicCurve(0, 0, 0.58, 1); }
Curve easeInOut() { return cubicCurve(0.42, 0, 0.58, 1); }
Curve easeOutCubic() { return cubicCurve(0.215, 0.61, 0.355, 1.0); }
Curve easeInOutCubic() { return cubicCurve(0.645, 0.045, 0.355, 1.0); }
Curve easeInCubic() { return cubicCurve(0.55, 0.055, 0.675, 0.19); }
Curve decelerate() { return Curve([](double t) { return 1 - (1 - t) * (1 - t); }); }
Curve fastOutSlowIn() { return cubicCurve(0.4, 0, 0.2, 1); }
}  // namespace curves

Color lerpValue(Color a, Color b, double t) { return lerpColor(a, b, t); }

Insets lerpValue(const Insets& a, const Insets& b, double t) {
    auto l = [t](double x, double y) { return x + (y - x) * t; };
    return {l(a.left, b.left), l(a.top, b.top), l(a.right, b.right), l(a.bottom, b.bottom), l(a.start, b.start), l(a.end, b.end)};
}

Alignment lerpValue(const Alignment& a, const Alignment& b, double t) {
    // The flag can't be blended, so it flips halfway while x and y move smoothly.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, t < 0.5 ? a.directional : b.directional};
}

}  // namespace tk
