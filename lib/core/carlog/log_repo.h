#pragma once
// The log entry store: the owner's notes and saved event explanations of
// every vehicle, kept on the device and synced like the service records:
// queued uploads, then queued deletes, then pages pulled from a cursor.
#include "lib/core/base/json_view.h"
#include "lib/core/carlog/offline_collection.h"
#include "lib/core/records/car_events.h"
#include "runtime/instant.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

// How the log store keeps its entries (see offline_collection.h): one key
// per vehicle, "log.<vehicleId>", deleted entries kept until the service
// confirms, uploads before deletes, then pages pulled from a cursor.
struct LogStorage {
    using Extra = NoExtra;
    using State = CollectionState<LogEntry, Extra>;
    static constexpr const char* kKeyPrefix = "log.";
    static constexpr const char* kCollection = "log";
    static constexpr const char* kWhat = "log entry";
    static constexpr bool kTombstones = true;
    static constexpr bool kPaged = true;
    static constexpr int kMaxPages = 50;
    static constexpr bool kPutsFirst = true;
    static constexpr bool kSaveCancelsDelete = true;
    static constexpr bool kDeleteKeepsRefusal = false;
    static constexpr StoredMember kStored[] = {{"entries", Stored::entries},
                                               {"cursor", Stored::cursor},
                                               {"pendingPut", Stored::puts},
                                               {"pendingDelete", Stored::deletes},
                                               {"refused", Stored::refused}};
    // occurredAt descending (newest first), by the instant each entry's date
    // names: one kept as its text because it lies past the year 9999 in UTC
    // sorts as that instant, not as its 1970 stand-in.
    static bool before(const LogEntry& a, const LogEntry& b) { return sortAt(a) > sortAt(b); }
    static rt::Instant sortAt(const LogEntry& e);
    static std::optional<LogEntry> read(JsonView item);
    static rt::Json write(const LogEntry& e) { return e.toLocalJson(); }
    static LogEntry tombstone(const LogEntry& e, rt::Instant at) { return e.markDeleted(at); }
    static auto puts(ApiClient& client, const QString& vehicleId, State* s);
    static auto deletes(ApiClient& client, const QString& vehicleId, State* s);
    static auto page(ApiClient& client, const QString& vehicleId, qint64 cursor);
    static auto& pageItems(auto& page) { return page.entries; }
    static constexpr NoHook onSave{}, onRemove{}, afterFetch{}, readExtra{}, writeExtra{};
};

extern template class OfflineCollection<LogEntry, LogStorage>;

// The owner's log of every vehicle, offline first.
class LogRepo : public OfflineCollection<LogEntry, LogStorage> {
public:
    static constexpr int kMaxPages = LogStorage::kMaxPages;

    using OfflineCollection::OfflineCollection;

    // The entry in the log afterwards: saving an event entry over a live
    // entry of the same id keeps the live one and changes nothing. Raises
    // std::invalid_argument for an id "", "." or "..".
    rt::Task<LogEntry> save(LogEntry entry);
};

}  // namespace mer
