#pragma once
// Records of the quick reads: live engine values, oxygen-sensor samples and
// the engine unit's distance counters.
#include <optional>

namespace mer::obd {

// One set of live values; every field may be none.
struct ObdLive {
    std::optional<int> rpm;            // 1/min
    std::optional<int> speed;          // km/h
    std::optional<int> coolant;        // °C
    std::optional<int> intake;         // °C
    std::optional<int> load;           // %
    std::optional<int> throttle;       // %
    std::optional<double> shortTrim;   // %
    std::optional<double> longTrim;    // %
    std::optional<double> voltage;     // V, adapter supply
    std::optional<int> oil;            // °C
    std::optional<int> fuel;           // %
    std::optional<double> airFlow;     // g/s
    std::optional<double> fuelRate;    // L/h

    bool operator==(const ObdLive&) const = default;
};

// One catalyst-test sample.
struct O2Sample {
    std::optional<double> front;  // V, bank 1 sensor 1
    std::optional<double> rear;   // V, bank 1 sensor 2
    std::optional<int> rpm;
    std::optional<int> coolant;  // °C

    bool operator==(const O2Sample&) const = default;
};

// How close two voltages may be to count as equal: means of readings carry
// rounding.
inline constexpr double kVoltEpsilon = 1e-9;

// Distance counters of the engine unit, whole kilometres.
struct CarDistances {
    std::optional<int> odometer;  // total distance
    std::optional<int> cleared;   // since the codes were cleared
    std::optional<int> lamp;      // travelled with the lamp on

    bool operator==(const CarDistances&) const = default;
};

}  // namespace mer::obd
