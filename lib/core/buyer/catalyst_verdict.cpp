/*
 * Judges the converter from how far and how often the rear oxygen sensor swings. judgeCatalyst
 * first rules out too few rear readings and a cold or stopped engine, then compares the swings
 * that sensorSwing measures. It only sets the kind and the evidence; CatalystVerdict::say combines
 * them with the stored codes and the car's own test.
 */
#include "lib/core/buyer/catalyst_verdict.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace {

constexpr size_t kLeastReadings = 20;
constexpr int kWarmC = 70;
constexpr int kRunningRpm = 400;
constexpr double kWarmShare = 0.8;
constexpr double kMidVolts = 0.45;
constexpr double kSwingingRear = 0.5;
constexpr double kSwingingRate = 6;
constexpr double kCalmFront = 0.2;
constexpr double kRearToFront = 0.6;
constexpr double kUnclearRear = 0.25;

int signAround(double v) {
    const double d = v - kMidVolts;
    // Exactly 0.45 V is a side of its own, so 0.4, 0.45, 0.5 counts as two switches.
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

}  // namespace

QString CatalystVerdict::say() const {
    // A stored catalyst code decides even when the samples were "cold" or "no_rear". A calm sensor
    // is not "clear" if the car's test is known to be incomplete; an unknown test state does not
    // block it.
    if (!codes.isEmpty() || kind == u"swinging") return QStringLiteral("suspect");
    if (kind == u"calm" && tested != false) return QStringLiteral("clear");
    return QStringLiteral("unknown");
}

bool isCatalystCode(const QString& code) {
    static const QStringList all = {"P0420", "P0421", "P0422", "P0430", "P0431", "P0432"};
    return all.contains(code);
}

std::optional<double> sensorSwing(std::vector<double> values) {
    if (values.size() < kLeastReadings) return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // With 20 readings this takes sorted positions 18 and 2, leaving stray peaks out of the swing.
    const size_t upper = std::min(n - 1, size_t(std::floor(double(n) * 0.9)));
    const size_t lower = size_t(std::floor(double(n) * 0.1));
    return values[upper] - values[lower];
}

CatalystVerdict judgeCatalyst(const std::vector<obd::O2Sample>& samples, const std::set<QString>& codes,
                              std::optional<bool> tested, std::chrono::microseconds elapsed) {
    CatalystVerdict v;
    v.tested = tested;
    for (const QString& c : codes) {  // a set: sorted, each once
        if (isCatalystCode(c)) v.codes.append(c);
    }
    std::vector<double> rear;
    std::vector<double> front;
    for (const obd::O2Sample& s : samples) {
        if (s.rear) rear.push_back(*s.rear);
        if (s.front) front.push_back(*s.front);
    }
    if (rear.size() < kLeastReadings) {
        v.kind = QStringLiteral("no_rear");
        return v;
    }
    const auto warm = std::count_if(samples.begin(), samples.end(), [](const obd::O2Sample& s) {
        return s.coolant.value_or(0) >= kWarmC && s.rpm.value_or(0) >= kRunningRpm;
    });
    // The share is of all samples, with or without a rear reading: 20 samples need 16 warm ones.
    if (double(warm) < kWarmShare * double(samples.size())) {
        v.kind = QStringLiteral("cold");
        return v;
    }
    v.rear = sensorSwing(rear);
    v.front = sensorSwing(front);
    int switches = 0;
    for (size_t i = 1; i < rear.size(); ++i) {
        if (signAround(rear[i]) != signAround(rear[i - 1])) ++switches;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    // Switches per minute, over whole seconds: 12 in 90 s make 8. Under one second the rate is 0,
    // which rules out "swinging".
    const double rate = seconds > 0 ? double(switches) / double(seconds) * 60 : 0;
    const double r = *v.rear;
    // A missing or nearly flat front sensor gives nothing to compare with, so the rear decides
    // alone. Otherwise the rear needs 60% of the front's swing: 0.48 V against 0.8 V.
    if (r >= kSwingingRear && rate >= kSwingingRate && (!v.front || *v.front < kCalmFront || r >= kRearToFront * *v.front)) {
        v.kind = QStringLiteral("swinging");
    } else {
        v.kind = r > kUnclearRear ? QStringLiteral("unclear") : QStringLiteral("calm");
    }
    return v;
}

}  // namespace mer
