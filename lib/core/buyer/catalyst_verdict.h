#pragma once
// Whether the catalytic converter works, judged from oxygen-sensor samples
// taken with a warm engine held near 2000 rpm: behind a working converter the
// rear sensor stays calm while the front one swings.
#include "lib/core/obd/basic/obd_live.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <set>
#include <vector>

namespace mer {

struct CatalystVerdict {
    QString kind;                 // "no_rear", "cold", "swinging", "unclear" or "calm"
    std::optional<double> front;  // swing of the front sensor, V
    std::optional<double> rear;   // swing of the rear sensor, V
    QStringList codes;            // the catalyst codes the car stored, sorted
    std::optional<bool> tested;   // the car's own converter test completed

    // "suspect", "clear" or "unknown".
    QString say() const;

    bool operator==(const CatalystVerdict&) const = default;
};

// The catalyst efficiency codes of both banks.
bool isCatalystCode(const QString& code);

// The swing of one sensor: the 90th minus the 10th percentile of at least 20
// readings; none for fewer.
std::optional<double> sensorSwing(std::vector<double> values);

CatalystVerdict judgeCatalyst(const std::vector<obd::O2Sample>& samples, const std::set<QString>& codes,
                              std::optional<bool> tested, std::chrono::microseconds elapsed);

}  // namespace mer
