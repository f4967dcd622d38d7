#pragma once
// The service record store: every vehicle's service records on the device,
// changed offline, pushed first and then pulled page by page from a cursor;
// records the service calls duplicates are parked until the owner decides.
#include "lib/core/base/json_view.h"
#include "lib/core/carlog/offline_collection.h"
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

// What the record store keeps per vehicle beside its entries.
struct RecordExtra {
    IdQueue allowDuplicate;              // kept although the service called them duplicates
    OrderedMap<QStringList> duplicateOf; // parked: the ids the service named
};

// How the record store keeps its entries (see offline_collection.h): one key
// per vehicle, "records.<vehicleId>", tombstones until the service confirms
// a delete, uploads before deletes, then pages pulled from a cursor.
struct RecordStorage {
    using Extra = RecordExtra;
    using State = CollectionState<ServiceRecord, Extra>;
    static constexpr const char* kKeyPrefix = "records.";
    static constexpr const char* kCollection = "records";
    static constexpr const char* kWhat = "record";
    static constexpr bool kTombstones = true;
    static constexpr bool kPaged = true;
    static constexpr int kMaxPages = 50;
    static constexpr bool kPutsFirst = true;
    static constexpr bool kSaveCancelsDelete = true;
    static constexpr bool kDeleteKeepsRefusal = false;
    static constexpr char kAllowDuplicate[] = "allowDuplicate", kDuplicateOf[] = "duplicateOf";
    static constexpr StoredMember kStored[] = {
        {"entries", Stored::entries},       {"cursor", Stored::cursor},         {"pendingPut", Stored::puts},
        {"pendingDelete", Stored::deletes}, {kAllowDuplicate, Stored::extra},   {kDuplicateOf, Stored::extra},
        {"refused", Stored::refused}};
    // performedOn descending (text), then rev descending, a record without
    // rev counting as 2^30.
    static bool before(const ServiceRecord& a, const ServiceRecord& b);
    static std::optional<ServiceRecord> read(JsonView item);
    static rt::Json write(const ServiceRecord& r) { return r.toLocalJson(); }
    static ServiceRecord tombstone(const ServiceRecord& r, rt::Instant at);
    static auto puts(ApiClient& client, const QString& vehicleId, State* s);
    static auto deletes(ApiClient& client, const QString& vehicleId, State* s);
    static auto page(ApiClient& client, const QString& vehicleId, qint64 cursor);
    static auto& pageItems(auto& page) { return page.records; }
    static void readExtra(const char* name, JsonView value, Extra& extra);
    static rt::Json writeExtra(const char* name, const Extra& extra);
    // A changed record gets a fresh check by the service.
    static void onSave(State& s, ServiceRecord& record);
    static void onRemove(State& s, const QString& id);
    static constexpr NoHook afterFetch{};
};

extern template class OfflineCollection<ServiceRecord, RecordStorage>;

// Every vehicle's service records, offline first; records the service calls
// duplicates are parked until the owner decides.
class RecordRepo : public OfflineCollection<ServiceRecord, RecordStorage> {
public:
    // Pages pulled per sync at most.
    static constexpr int kMaxPages = RecordStorage::kMaxPages;

    using OfflineCollection::OfflineCollection;

    // The ids the service named for a parked record; none when not parked.
    std::optional<QStringList> duplicateOf(const QString& vehicleId, const QString& id);
    rt::Task<void> resolveDuplicate(QString vehicleId, QString id, bool keep);
    // duplicate when parked, else refused, else queued while queued, else saved.
    RecordSaveOutcome outcomeOf(const QString& vehicleId, const QString& id);
};

}  // namespace mer
