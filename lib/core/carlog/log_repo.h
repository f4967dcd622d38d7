#pragma once
// The log entry store: the owner's notes and saved event explanations of
// every vehicle, kept on the device and synced like the service records:
// queued uploads, then queued deletes, then pages pulled from a cursor.
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/records/car_events.h"
#include "runtime/instant.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

// One key per vehicle, "log.<vehicleId>".
class LogRepo {
public:
    static constexpr int kMaxPages = 50;

    explicit LogRepo(KvStore& kv) : kv_(kv) {}
    LogRepo(const LogRepo&) = delete;
    LogRepo& operator=(const LogRepo&) = delete;

    // The live entries, occurredAt descending (newest first).
    std::vector<LogEntry> entries(const QString& vehicleId);
    // None for an unknown id or a deleted entry.
    std::optional<LogEntry> byId(const QString& vehicleId, const QString& id);
    // The entry in the log afterwards: saving an event entry over a live
    // entry of the same id keeps the live one and changes nothing. Raises
    // std::invalid_argument for an id "", "." or "..".
    rt::Task<LogEntry> save(LogEntry entry);
    rt::Task<void> remove(QString vehicleId, QString id, rt::Instant at);
    // Queued uploads plus queued deletes.
    qsizetype pendingCount(const QString& vehicleId);
    bool isPending(const QString& vehicleId, const QString& id);
    // Refused by the service ("validation_failed") and kept on the device.
    bool isRefused(const QString& vehicleId, const QString& id);
    qsizetype refusedCount(const QString& vehicleId);
    qint64 cursor(const QString& vehicleId);

    rt::Task<void> sync(ApiClient& client, QString vehicleId);
    rt::Task<void> resetCursor(QString vehicleId);
    rt::Task<void> drop(QString vehicleId);

    static QString keyOf(const QString& vehicleId) { return QStringLiteral("log.") + vehicleId; }

    struct State {
        OrderedMap<LogEntry> entries;  // deleted ones included until the service confirms
        qint64 cursor = 0;
        IdQueue pendingPut;
        IdQueue pendingDelete;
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
    rt::Liveness live_;
};

}  // namespace mer
