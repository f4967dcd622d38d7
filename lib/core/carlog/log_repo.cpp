#include "lib/core/carlog/log_repo.h"

#include "lib/core/base/json_read.h"
#include "lib/core/carlog/offline_collection_impl.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/vehicle_api.h"
#include "runtime/time.h"

#include <stdexcept>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

rt::Instant LogStorage::sortAt(const LogEntry& e) {
    // Only an entry holding its date as text can name another instant; an
    // unreadable text ("tomorrow", "") keeps the stand-in.
    if (!e.occurredAtText || e.occurredAt != rt::Instant{}) return e.occurredAt;
    return rt::isoInstant(*e.occurredAtText).value_or(e.occurredAt);
}

std::optional<LogEntry> LogStorage::read(JsonView item) {
    if (!item.isObject()) return std::nullopt;
    return LogEntry::fromJson(item);
}

rt::Task<LogEntry> LogRepo::save(LogEntry entry) {
    if (!pathIdOk(entry.id)) throw std::invalid_argument("log entry id cannot be sent");
    co_await afterReading(entry.vehicleId);
    if (entry.eventId)
        if (std::optional<LogEntry> live = byId(entry.vehicleId, entry.id)) co_return *live;
    co_await OfflineCollection::save(entry);
    co_return entry;
}

namespace {

// Uploads: "validation_failed" is refused; an answer for an entry changed
// meanwhile only brings its revision.
struct LogPuts {
    using Answer = LogEntry;
    struct Refusal {};
    VehicleApi api;
    QString vehicleId;
    LogStorage::State* s;
    const LogEntry* find(const QString& id) const { return std::as_const(s->entries).find(id); }
    static bool parked(const QString&) { return false; }
    rt::Task<LogEntry> send(const QString&, const LogEntry& local) const {
        LogEntry sent = local;
        sent.vehicleId = vehicleId;  // the path names the book the entry is kept in
        return api.putLog(std::move(sent));
    }
    static std::optional<Refusal> refusal(const ApiException& e) {
        if (e.code() != u"validation_failed") return std::nullopt;
        return Refusal{};
    }
    void changedMeanwhile(const QString& id, const std::optional<LogEntry>& answer) const {
        if (answer && answer->id == id && answer->rev)
            if (LogEntry* now = s->entries.find(id); now && now->rev.value_or(0) < *answer->rev) now->rev = answer->rev;
    }
    static bool refused(const QString&, const Refusal&) { return true; }
    void accepted(const QString& id, LogEntry answer) const {
        if (answer.id == id) s->entries.put(id, std::move(answer));
    }
};

// Deletes (the call itself takes a 404 as done); the entry leaves the book
// once the service has it deleted, unless it was saved again meanwhile.
struct LogDeletes {
    static constexpr bool kKeepWhenChanged = true;
    VehicleApi api;
    QString vehicleId;
    LogStorage::State* s;
    rt::Task<void> send(const QString& id) const { return api.deleteLog(vehicleId, id); }
    static bool done(const ApiException&) { return false; }
    void settled(const QString& id) const { s->entries.remove(id); }
};

}  // namespace

auto LogStorage::puts(ApiClient& client, const QString& vehicleId, State* s) {
    return LogPuts{VehicleApi(client), vehicleId, s};
}

auto LogStorage::deletes(ApiClient& client, const QString& vehicleId, State* s) {
    return LogDeletes{VehicleApi(client), vehicleId, s};
}

auto LogStorage::page(ApiClient& client, const QString& vehicleId, qint64 cursor) {
    return VehicleApi(client).log(vehicleId, cursor);
}

template class OfflineCollection<LogEntry, LogStorage>;

}  // namespace mer
