#pragma once
// The pro scan book: the latest full scans of each car, the latest scan of
// each recent workshop job, and the log of code clearings, kept as JSON in
// the key-value store. Nothing is cached; every operation reads afresh.
#include "lib/core/obd/records/full_scan.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/task.h"

#include <QString>
#include <vector>

namespace mer::obd {

class ProScanBook {
public:
    static constexpr int kPerCar = 5;
    static constexpr int kJobs = 30;
    static constexpr int kClearedLines = 300;

    explicit ProScanBook(KvStore& store) : store_(&store) {}

    static QString carKey(const QString& car) { return QStringLiteral("proscan.") + car; }
    static QString jobKey(qint64 job) { return QStringLiteral("proscan.job.") + QString::number(job); }
    static QString jobIndexKey() { return QStringLiteral("proscan.jobs"); }
    static QString clearedKey() { return QStringLiteral("vaduze.cleared"); }

    // The car's scans, oldest first; entries that do not read are left out.
    std::vector<FullScan> ofCar(const QString& car) const;
    // Appends and keeps the last 5.
    rt::Task<void> addForCar(QString car, FullScan scan);
    // Stores the job's latest scan and moves the job to the end of the index
    // (the last 30 jobs are kept; the scans of older ones are removed).
    rt::Task<void> keepForJob(qint64 job, FullScan scan);
    // The clearing lines, oldest first.
    std::vector<ClearedLine> cleared() const;
    // Appends and keeps the last 300.
    rt::Task<void> addCleared(ClearedLine line);
    // Puts `line` in place of the latest line equal to `earlier` (appends it
    // when there is none): a clearing recorded early is completed later.
    rt::Task<void> replaceCleared(ClearedLine earlier, ClearedLine line);

private:
    std::vector<qint64> jobIndex() const;
    KvStore* store_;
};

}  // namespace mer::obd
