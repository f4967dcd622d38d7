#include "lib/core/carlog/log_repo.h"

#include "lib/core/base/json_read.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/vehicle_api.h"
#include "lib/core/storage/kv_store.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace mer {

using namespace Qt::Literals::StringLiterals;

std::shared_ptr<LogRepo::State> LogRepo::load(const QString& vehicleId) {
    if (auto s = states_.find(vehicleId)) return s;
    auto s = std::make_shared<State>();
    const std::optional<rt::Json> v = kv_.getJson(keyOf(vehicleId));
    if (v && v->is_object()) {
        const rt::Json& list = jField(*v, "entries");
        if (list.is_array())
            for (const rt::Json& e : list)
                if (e.is_object()) {
                    LogEntry x = LogEntry::fromJson(e);
                    const QString id = x.id;
                    s->entries.put(id, std::move(x));
                }
        if (auto n = jExactInt(jField(*v, "cursor"))) s->cursor = *n;
        s->pendingPut = IdQueue::fromJson(jField(*v, "pendingPut"));
        s->pendingDelete = IdQueue::fromJson(jField(*v, "pendingDelete"));
        s->refused = IdQueue::fromJson(jField(*v, "refused"));
    }
    states_.put(vehicleId, s);
    return s;
}

rt::Task<void> LogRepo::persist(QString vehicleId, std::shared_ptr<State> s) {
    rt::Json list = rt::Json::array();
    s->entries.forEach([&](const QString&, const LogEntry& e) { list.push_back(e.toLocalJson()); });
    rt::Json o = rt::Json::object();
    o["entries"] = std::move(list);
    o["cursor"] = s->cursor;
    o["pendingPut"] = s->pendingPut.toJson();
    o["pendingDelete"] = s->pendingDelete.toJson();
    o["refused"] = s->refused.toJson();
    auto write = kv_.setJson(keyOf(vehicleId), o);
    co_await std::move(write);
}

std::vector<LogEntry> LogRepo::entries(const QString& vehicleId) {
    std::vector<LogEntry> out;
    load(vehicleId)->entries.forEach([&](const QString&, const LogEntry& e) {
        if (!e.deletedAt) out.push_back(e);
    });
    std::stable_sort(out.begin(), out.end(),
                     [](const LogEntry& a, const LogEntry& b) { return a.occurredAt > b.occurredAt; });
    return out;
}

std::optional<LogEntry> LogRepo::byId(const QString& vehicleId, const QString& id) {
    const LogEntry* e = load(vehicleId)->entries.find(id);
    if (!e || e->deletedAt) return std::nullopt;
    return *e;
}

rt::Task<LogEntry> LogRepo::save(LogEntry entry) {
    if (!pathIdOk(entry.id)) throw std::invalid_argument("log entry id cannot be sent");
    const QString vehicleId = entry.vehicleId;
    const QString id = entry.id;
    auto s = load(vehicleId);
    if (const LogEntry* live = s->entries.find(id); live && !live->deletedAt && entry.eventId) co_return *live;
    s->entries.put(id, entry);
    s->pendingDelete.remove(id);
    s->refused.remove(id);
    s->pendingPut.add(id);
    s->edits.bump(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
    co_return entry;
}

rt::Task<void> LogRepo::remove(QString vehicleId, QString id, rt::Instant at) {
    auto s = load(vehicleId);
    const LogEntry* e = s->entries.find(id);
    if (!e) co_return;
    const bool wasQueued = s->pendingPut.remove(id);
    const bool wasRefused = s->refused.remove(id);
    // An entry whose upload is out right now may reach the service.
    if ((wasQueued || wasRefused) && !e->rev && !s->edits.sending(id)) {
        s->entries.remove(id);
    } else {
        s->entries.put(id, e->markDeleted(at));
        s->pendingDelete.add(id);
    }
    s->edits.bump(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

qsizetype LogRepo::pendingCount(const QString& vehicleId) {
    const auto s = load(vehicleId);
    return s->pendingPut.size() + s->pendingDelete.size();
}

bool LogRepo::isPending(const QString& vehicleId, const QString& id) { return load(vehicleId)->pendingPut.contains(id); }

bool LogRepo::isRefused(const QString& vehicleId, const QString& id) { return load(vehicleId)->refused.contains(id); }

qsizetype LogRepo::refusedCount(const QString& vehicleId) { return load(vehicleId)->refused.size(); }

qint64 LogRepo::cursor(const QString& vehicleId) { return load(vehicleId)->cursor; }

rt::Task<void> LogRepo::resetCursor(QString vehicleId) {
    auto s = load(vehicleId);
    s->cursor = 0;
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> LogRepo::drop(QString vehicleId) {
    states_.forget(vehicleId);
    auto r = kv_.remove(keyOf(vehicleId));
    co_await std::move(r);
}

rt::Task<void> LogRepo::sync(ApiClient& client, QString vehicleId) {
    (void)carlogPath(vehicleId, u"log"_s);  // refuses a bad vehicle id before anything
    auto s = load(vehicleId);
    quint64 mark = s->changes;
    const rt::LiveToken alive = live_.token();
    auto passes = syncPasses(client, vehicleId, s, alive);
    auto stored = storeAfterPasses(std::move(passes), &s->changes, &mark, alive,
                                   [this, vehicleId, s] { return states_.holds(vehicleId, s); },
                                   [this, vehicleId, s] { return persist(vehicleId, s); });
    co_await std::move(stored);
}

namespace {

// Uploads: "validation_failed" is refused; an answer for an entry changed
// meanwhile only brings its revision.
struct LogPuts {
    using Answer = LogEntry;
    struct Refusal {};
    VehicleApi api;
    QString vehicleId;
    LogRepo::State* s;
    const LogEntry* find(const QString& id) const { return s->entries.find(id); }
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
    LogRepo::State* s;
    rt::Task<void> send(const QString& id) const { return api.deleteLog(vehicleId, id); }
    static bool done(const ApiException&) { return false; }
    void settled(const QString& id) const { s->entries.remove(id); }
};

}  // namespace

rt::Task<void> LogRepo::syncPasses(ApiClient& client, QString vehicleId, std::shared_ptr<State> s,
                                   rt::LiveToken alive) {
    const VehicleApi api(client);
    auto puts = sendQueuedPuts(SyncQueues{&s->pendingPut, &s->refused, &s->edits, &s->changes},
                               LogPuts{api, vehicleId, s.get()}, alive);
    co_await std::move(puts);
    if (!alive) co_return;
    auto deletes = sendQueuedDeletes(SyncQueues{&s->pendingDelete, &s->refused, &s->edits, &s->changes},
                                     LogDeletes{api, vehicleId, s.get()}, alive);
    co_await std::move(deletes);
    if (!alive) co_return;
    auto pull = pullCursorPages(
        s.get(), [&api, &vehicleId](qint64 cursor) { return api.log(vehicleId, cursor); },
        [](auto& page) -> auto& { return page.entries; }, kMaxPages, alive);
    co_await std::move(pull);
}

}  // namespace mer
