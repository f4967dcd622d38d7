/*
 * Makes reals whole and adds, subtracts and multiplies 64-bit integers, giving an absent result
 * wherever the true one does not fit; the functions keep no state.
 */
#include "lib/core/base/checked_math.h"

#include <cmath>

namespace mer {

std::optional<qint64> realToWhole(double value, Rounding how) {
    // NaN must go here: the range comparisons below are false for it, so it would reach the cast.
    if (!std::isfinite(value)) return std::nullopt;
    double whole = 0;
    switch (how) {
        case Rounding::nearest: whole = std::round(value); break;
        case Rounding::up: whole = std::ceil(value); break;
        case Rounding::down: whole = std::floor(value); break;
        case Rounding::towardZero: whole = std::trunc(value); break;
    }
    // Both ends are exact as reals: -2^63 is the lowest 64-bit integer and
    // 2^63 the first real past the highest.
    constexpr double kLow = -9223372036854775808.0;
    constexpr double kPast = 9223372036854775808.0;
    // 2^63 is refused by `>=`, since casting it to qint64 is undefined; -2^63 passes.
    if (whole < kLow || whole >= kPast) return std::nullopt;
    return qint64(whole);
}

std::optional<qint64> checkedAdd(qint64 a, qint64 b) {
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
    return out;
}

std::optional<qint64> checkedSub(qint64 a, qint64 b) {
    qint64 out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return std::nullopt;
    return out;
}

std::optional<qint64> checkedMul(qint64 a, qint64 b) {
    qint64 out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
    return out;
}

}  // namespace mer
