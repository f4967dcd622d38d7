#pragma once
// The owner's scans as the device keeps them, per car: the newest 30 scans
// with their codes by status, the codes marked repaired, and the last 12 V
// battery test. Every read goes to the key-value store and every write
// replaces a whole key.
#include "lib/core/base/json_view.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

class KvStore;

// One scan as the history keeps it.
struct SavedScan {
    rt::Instant at;
    QStringList stored;
    QStringList pending;
    QStringList permanent;
    std::optional<double> voltage;
    std::optional<bool> lampOn;
    bool simulated = false;
    // The car answered the stored-codes request. A scan it did not answer
    // says nothing of the car's codes, there being none listed.
    bool answered = true;

    // The stored and permanent codes, in that order, each once.
    QStringList confirmed() const;
    // The stored, pending and permanent codes, in that order, each once.
    QStringList all() const;

    // From an OBD scan record and the time to record: each status's codes in
    // the order read, each code once per status.
    static SavedScan of(const obd::ObdScan& scan, rt::Instant at);
    // Absent unless an object whose "at" reads as a time; never fails.
    static std::optional<SavedScan> tryParse(JsonView value);
    // {"at", "stored", "pending", "permanent", "voltage"?, "lampOn"?, "simulated"?,
    // "answered"?}: "answered" only as false, so that scans kept before it
    // read as answered.
    rt::Json toJson() const;

    bool operator==(const SavedScan&) const = default;
};

// The newest scan that is not simulated and that the car answered; none
// without one. A scan whose car did not answer the stored-codes request says
// nothing of its codes. `scans` are oldest first.
std::optional<SavedScan> lastRealScan(const std::vector<SavedScan>& scans);

// The confirmed codes of lastRealScan, at most `max` of them; none without
// such a scan.
QStringList lastRealCodes(const std::vector<SavedScan>& scans, int max = 6);

// A code the owner marked repaired.
struct RepairMark {
    QString code;
    rt::Instant at;
    qint64 cause = -1;  // the index of the cause named as repaired; -1 for none

    static std::optional<RepairMark> tryParse(JsonView value);
    rt::Json toJson() const;  // {"code", "at", "cause"}

    bool operator==(const RepairMark&) const = default;
};

// One 12 V battery test.
struct BatteryReading {
    double resting = 0;
    std::optional<double> lowest;  // while cranking
    double charging = 0;
    rt::Instant at;

    static std::optional<BatteryReading> tryParse(JsonView value);
    rt::Json toJson() const;  // {"resting", "lowest"?, "charging", "at"}

    bool operator==(const BatteryReading&) const = default;
};

class ScanHistory {
public:
    static constexpr int kMaxScans = 30;

    // The store must outlive the history.
    explicit ScanHistory(KvStore& store) : store_(&store) {}

    // Oldest first; unreadable elements are skipped.
    std::vector<SavedScan> scans(const QString& car) const;
    // Appends and keeps the newest 30.
    rt::Task<void> add(QString car, SavedScan scan);
    std::vector<RepairMark> repairs(const QString& car) const;
    // One mark per code: the new one replaces an earlier mark of its code and goes last.
    rt::Task<void> markRepaired(QString car, RepairMark mark);
    std::optional<BatteryReading> battery(const QString& car) const;
    rt::Task<void> keepBattery(QString car, BatteryReading reading);
    // The marks after which no real scan was made (a scan at the same instant does not count).
    std::vector<RepairMark> awaitingRescan(const QString& car) const;
    // Removes the car's scans, repair marks and battery test, in that order.
    rt::Task<void> drop(QString car);

    static QString scansKey(const QString& car) { return QStringLiteral("scans.") + car; }
    static QString repairsKey(const QString& car) { return QStringLiteral("repairs.") + car; }
    static QString batteryKey(const QString& car) { return QStringLiteral("battery.") + car; }

private:
    KvStore* store_;
};

}  // namespace mer
