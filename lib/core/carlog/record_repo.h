#pragma once
// The service record store: every vehicle's service records on the device,
// changed offline, pushed first and then pulled page by page from a cursor;
// records the service calls duplicates are parked until the owner decides.
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/records/passport.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

// What became of a saved record after the push that followed it. `refused`:
// the service answered "validation_failed"; the record stays on the device
// and is not sent again until it is saved again.
enum class RecordSaveOutcome { saved, queued, duplicate, refused };
// "RecordSaveOutcome.saved", ...
QString toString(RecordSaveOutcome o);

// One key per vehicle, "records.<vehicleId>".
class RecordRepo {
public:
    // Pages pulled per sync at most.
    static constexpr int kMaxPages = 50;

    explicit RecordRepo(KvStore& kv) : kv_(kv) {}
    RecordRepo(const RecordRepo&) = delete;
    RecordRepo& operator=(const RecordRepo&) = delete;

    // The live records: performedOn descending (text), then rev descending, a
    // record without rev counting as 2^30.
    std::vector<ServiceRecord> entries(const QString& vehicleId);
    // None for an unknown id or a tombstone.
    std::optional<ServiceRecord> byId(const QString& vehicleId, const QString& id);
    // Raises std::invalid_argument, storing nothing, for an id "", "." or "..".
    rt::Task<void> save(ServiceRecord record);
    // `at` is the time of the deletion.
    rt::Task<void> remove(QString vehicleId, QString id, rt::Instant at);
    // Queued for upload (a parked duplicate counts).
    bool isPending(const QString& vehicleId, const QString& id);
    // The ids the service named for a parked record; none when not parked.
    std::optional<QStringList> duplicateOf(const QString& vehicleId, const QString& id);
    rt::Task<void> resolveDuplicate(QString vehicleId, QString id, bool keep);
    // Refused by the service ("validation_failed") and kept on the device.
    bool isRefused(const QString& vehicleId, const QString& id);
    qsizetype refusedCount(const QString& vehicleId);
    // Queued uploads plus queued deletes.
    qsizetype pendingCount(const QString& vehicleId);
    // duplicate when parked, else refused, else queued while queued, else saved.
    RecordSaveOutcome outcomeOf(const QString& vehicleId, const QString& id);
    qint64 cursor(const QString& vehicleId);

    rt::Task<void> sync(ApiClient& client, QString vehicleId);
    rt::Task<void> resetCursor(QString vehicleId);
    rt::Task<void> drop(QString vehicleId);

    static QString keyOf(const QString& vehicleId) { return QStringLiteral("records.") + vehicleId; }
    // Moves with every change written or dropped.
    quint64 revision() const { return revision_; }

    struct State {
        OrderedMap<ServiceRecord> entries;  // tombstones included
        qint64 cursor = 0;
        IdQueue pendingPut;
        IdQueue pendingDelete;
        IdQueue allowDuplicate;
        OrderedMap<QStringList> duplicateOf;
        IdQueue refused;
        EditCounter edits;
        quint64 changes = 0;  // moves with every change a sync makes
    };

private:
    std::shared_ptr<State> load(const QString& vehicleId);
    rt::Task<void> persist(QString vehicleId, std::shared_ptr<State> s);
    rt::Task<void> syncPasses(ApiClient& client, QString vehicleId, std::shared_ptr<State> s, rt::LiveToken alive);

    KvStore& kv_;
    VehicleStates<State> states_;
    quint64 revision_ = 0;
    rt::Liveness live_;
};

}  // namespace mer
