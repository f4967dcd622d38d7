#pragma once
// Clearing a car's engine trouble codes (mode 04) for an open workshop job:
// the only request of the program that changes a car. It runs only under a
// ClearPermit and leaves a trail in the pro scan book.
#include "lib/core/obd/records/full_scan.h"
#include "lib/core/obd/link/obd_link.h"
#include "lib/core/obd/records/pro_scan_book.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer::obd {

// The workshop the signed-in user runs, as far as clearing cares.
struct ShopPlace {
    QString name;
    QString type = QStringLiteral("workshop");  // "parts" for a parts seller

    bool parts() const { return type == QLatin1String("parts"); }
};

// What a permit reads of the application controller.
class ShopContext {
public:
    virtual ~ShopContext() = default;
    // Workshop mode is on and the user has a verified workshop.
    virtual bool atShop() const = 0;
    // The user's verified workshop, or none.
    virtual std::optional<ShopPlace> place() const = 0;
};

// A workshop job, as far as clearing cares.
struct ShopJob {
    qint64 id = 0;
    QString no;
    std::optional<QString> car;
    QString status;

    // "waiting", "inspecting", "approval", "working" or "ready".
    bool open() const;
};

// Permission to clear codes for one job. Made only by forJob.
class ClearPermit {
public:
    // A permit when the user is at a workshop that is not a parts seller and
    // the job is given and open; none otherwise.
    static std::optional<ClearPermit> forJob(const ShopContext& controller, const std::optional<ShopJob>& job);

    qint64 job() const { return job_; }
    const QString& no() const { return no_; }
    const QString& place() const { return place_; }
    const std::optional<QString>& car() const { return car_; }

private:
    ClearPermit(qint64 job, QString no, QString place, std::optional<QString> car)
        : job_(job), no_(std::move(no)), place_(std::move(place)), car_(std::move(car)) {}
    qint64 job_;
    QString no_;
    QString place_;
    std::optional<QString> car_;
};

struct ClearResult {
    QString outcome;  // "engine_running", "cleared", "refused" or "no_answer"
    std::optional<int> nrc;
    std::optional<std::vector<ObdCode>> codes;  // read right after clearing
    std::optional<ProReadiness> readiness;
    std::optional<ClearedLine> line;
    std::optional<FullScan> scan;  // with the clearing appended, as kept for the job
};

// Clears the engine codes the scan was made on. The link stays open. The
// scan is kept for the job first; the clearing is recorded in the book as
// soon as the car has answered, before anything is read back, so a link
// lost afterwards cannot lose the record. Failures: the vehicle search's,
// "link_lost" anywhere, and the store's.
rt::Task<ClearResult> clearCodesForJob(ObdLink& link, FullScan scan, ProScanBook& book, ClearPermit permit,
                                       rt::Clock& clock = rt::Clock::system());

}  // namespace mer::obd
