#pragma once
// A point in time in UTC microseconds, and durations in microseconds.
#include <chrono>
#include <compare>
#include <cstdint>

namespace rt {

using Micros = std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::minutes;
using std::chrono::hours;

struct Instant {
    std::int64_t us = 0;  // microseconds since 1970-01-01T00:00:00Z

    static constexpr Instant fromMicros(std::int64_t v) { return Instant{v}; }
    static constexpr Instant fromMillis(std::int64_t v) { return Instant{v * 1000}; }
    constexpr std::int64_t millis() const { return us / 1000; }

    constexpr auto operator<=>(const Instant&) const = default;
    constexpr Instant operator+(Micros d) const { return Instant{us + d.count()}; }
    constexpr Instant operator-(Micros d) const { return Instant{us - d.count()}; }
    constexpr Micros operator-(Instant o) const { return Micros{us - o.us}; }
    constexpr Instant& operator+=(Micros d) { us += d.count(); return *this; }
};

}  // namespace rt
