#pragma once
// The complete set of phone notices that should be pending for the owner's
// data at a time: papers, services by date or by the driving pace, fines,
// part warranties, rescans, the monthly summary and the season advice.
// A pure function over small inputs the owner features gather.
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/notices/mer_point.h"
#include "lib/core/records/passport.h"
#include "runtime/instant.h"
#include "runtime/time.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

struct DrivingPace {
    double kmPerDay = 0;
    MerPoint base;  // the newest point, from which estimates count
    bool operator==(const DrivingPace&) const = default;
};

std::optional<DrivingPace> drivingPace(std::vector<MerPoint> points);
std::optional<rt::LocalDate> estimatedDueDay(qint64 dueKm, const DrivingPace& pace);

struct PlannedNotice {
    QString kind;  // "document", "service", "fine", "warranty", "summary", "rescan", "season", "consumption", "assistant"
    QString vehicleId;
    QString day;  // YYYY-MM-DD
    qint64 stage = 0;
    rt::Instant at;
    std::optional<CarDocument> document;
    std::optional<Reminder> reminder;
    bool estimated = false;
    std::optional<double> value;
    std::optional<QString> detail;
    std::optional<Fine> fine;
    std::optional<CarPart> part;

    QString key() const;
    QString payload() const;
    // vehicleId ":" reminder id ":" due km ":" stage.
    QString estimateStage() const;
};

// The fine rules the planning needs (copied from the guide's rules).
struct NoticeFineRules {
    bool enabled = false;
    qint64 discountHours = 0;
    qint64 discountPercent = 0;
    qint64 doubleAfterDays = 0;
};

struct Rescan {
    QString code;
    rt::Instant repairedAt;
};

struct NoticeInputs {
    std::map<QString, std::vector<CarDocument>> documents;
    NoticeFineRules fineRules;
    std::map<QString, std::vector<Fine>> fines;
    rt::Instant now;
    std::map<QString, std::vector<MerPoint>> odometerPoints;
    std::map<QString, std::vector<CarPart>> parts;
    std::map<QString, std::vector<Reminder>> reminders;
    std::map<QString, std::vector<Rescan>> rescans;
    QStringList seasonVehicles;
    QStringList summaryVehicles;
};

// At most 60, by time and then key.
std::vector<PlannedNotice> planNotices(const NoticeInputs& in);

}  // namespace mer
