#pragma once
// Whole numbers worked out from figures that come from outside (the service,
// a file, the car, what a user typed): a real made whole, and the sum,
// difference and product of whole numbers. Each is absent when its result
// does not fit a 64-bit integer (or the real is no number): never wrapped,
// never saturated to a figure nobody had, never left to undefined
// behaviour. A screen shows an absent figure as missing ("—").
#include <QtGlobal>
#include <optional>

namespace mer {

// How a real is made whole.
enum class Rounding {
    nearest,     // halves away from zero: 2.5 -> 3, -2.5 -> -3
    up,          // toward +infinity: 2.1 -> 3
    down,        // toward -infinity: -2.1 -> -3
    towardZero,  // the fraction dropped: -2.9 -> -2
};

// The real made whole; none for NaN, an infinity or a result outside the
// 64-bit range.
std::optional<qint64> realToWhole(double value, Rounding how = Rounding::nearest);

// a + b, a - b and a × b; none when the result does not fit.
std::optional<qint64> checkedAdd(qint64 a, qint64 b);
std::optional<qint64> checkedSub(qint64 a, qint64 b);
std::optional<qint64> checkedMul(qint64 a, qint64 b);

}  // namespace mer
