#pragma once
// Whether a claimed odometer reading is plausible, weighed against the
// engine computer's distances, the odometer copies of other control modules
// and the owner's paper readings. Pure calculation.
#include "lib/core/notices/mer_point.h"
#include "lib/core/obd/basic/obd_live.h"
#include "lib/core/obd/tables/mer_modules.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

struct MerReason {
    QString key;  // "engine_higher", "modules_higher", "miles", ...
    int weight = 0;  // 2 proves tampering, 1 raises suspicion, 0 informs, -1 speaks for the reading
    QStringList modules;
    std::optional<qint64> km;

    bool operator==(const MerReason&) const = default;
};

struct MerVerdict {
    QString verdict;  // "clean", "suspect", "tampered", "unknown"
    std::vector<MerReason> reasons;  // highest weight first

    bool operator==(const MerVerdict&) const = default;
};

// One break in a series of odometer readings.
struct MerProblem {
    QString kind;  // "went_back" or "too_fast"
    MerPoint point;
    MerPoint reference;

    bool operator==(const MerProblem&) const = default;
};

// The tolerance between two odometer values near `km`: 1.5 % of it, at least 300 km.
qint64 merSlack(qint64 km);
// "higher", "differs", "fits", "unknown" or "cleared".
QString engineCheck(qint64 claimedKm, const obd::CarDistances& car);
MerVerdict judgeOdometer(std::optional<qint64> claimedKm, const std::optional<obd::MerModules>& modules,
                         const std::optional<obd::CarDistances>& car = std::nullopt,
                         const std::vector<MerProblem>& paper = {});
// The readings that go back or jump ahead too fast, in day order.
std::vector<MerProblem> odometerProblems(const std::vector<MerPoint>& points);

}  // namespace mer
