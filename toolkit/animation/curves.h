#pragma once
// Easing curves and tweens: how an animation's 0..1 progress becomes a value.
#include "toolkit/foundation.h"

#include <functional>
#include <memory>

namespace tk {

class Curve {
public:
    Curve() : Curve([](double t) { return t; }) {}
    explicit Curve(std::function<double(double)> f) : f_(std::make_shared<std::function<double(double)>>(std::move(f))) {}
    // The curve's value at t (clamped to 0..1); 0 and 1 map to themselves.
    double transform(double t) const;
    // The same motion played backwards (for reverse runs).
    Curve flipped() const;

private:
    std::shared_ptr<std::function<double(double)>> f_;
};

// A cubic Bézier from (0,0) to (1,1) with control points (a,b) and (c,d).
Curve cubicCurve(double a, double b, double c, double d);
// Runs `curve` between `begin` and `end` of the progress; 0 before, 1 after.
Curve intervalCurve(double begin, double end, const Curve& curve = Curve());

namespace curves {
Curve linear();
Curve easeIn();
Curve easeOut();
Curve easeInOut();
Curve easeOutCubic();
Curve easeInOutCubic();
Curve easeInCubic();
Curve decelerate();
Curve fastOutSlowIn();
}  // namespace curves

// Linear blends of the values animations move between.
inline double lerpValue(double a, double b, double t) { return a + (b - a) * t; }
Color lerpValue(Color a, Color b, double t);
Insets lerpValue(const Insets& a, const Insets& b, double t);
Alignment lerpValue(const Alignment& a, const Alignment& b, double t);
template <typename T>
std::optional<T> lerpValue(const std::optional<T>& a, const std::optional<T>& b, double t) {
    if (a && b) return lerpValue(*a, *b, t);
    return t < 0.5 ? a : b;
}

template <typename T>
struct Tween {
    T begin{}, end{};
    T transform(double t) const { return lerpValue(begin, end, t); }
};

}  // namespace tk
