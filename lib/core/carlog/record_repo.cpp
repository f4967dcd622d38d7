#include "lib/core/carlog/record_repo.h"

#include "lib/core/base/json_read.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/passport_api.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace record_repo_impl {

constexpr qint64 kNoRev = qint64(1) << 30;

QStringList textsOf(const rt::Json& list) {
    QStringList out;
    if (!list.is_array()) return out;
    for (const rt::Json& e : list)
        if (auto t = jStr(e)) out.push_back(*t);
    return out;
}

}  // namespace record_repo_impl

using namespace record_repo_impl;

QString toString(RecordSaveOutcome o) {
    switch (o) {
        case RecordSaveOutcome::saved: return u"RecordSaveOutcome.saved"_s;
        case RecordSaveOutcome::queued: return u"RecordSaveOutcome.queued"_s;
        case RecordSaveOutcome::duplicate: return u"RecordSaveOutcome.duplicate"_s;
        case RecordSaveOutcome::refused: return u"RecordSaveOutcome.refused"_s;
    }
    return {};
}

std::shared_ptr<RecordRepo::State> RecordRepo::load(const QString& vehicleId) {
    if (auto s = states_.find(vehicleId)) return s;
    auto s = std::make_shared<State>();
    const std::optional<rt::Json> v = kv_.getJson(keyOf(vehicleId));
    if (v && v->is_object()) {
        const rt::Json& list = jField(*v, "entries");
        if (list.is_array())
            for (const rt::Json& e : list)
                if (e.is_object()) {
                    ServiceRecord r = ServiceRecord::fromJson(e);
                    const QString id = r.id;
                    s->entries.put(id, std::move(r));
                }
        if (const rt::Json& c = jField(*v, "cursor"); auto n = jExactInt(c)) s->cursor = *n;
        s->pendingPut = IdQueue::fromJson(jField(*v, "pendingPut"));
        s->pendingDelete = IdQueue::fromJson(jField(*v, "pendingDelete"));
        s->allowDuplicate = IdQueue::fromJson(jField(*v, "allowDuplicate"));
        const rt::Json& dup = jField(*v, "duplicateOf");
        if (dup.is_object())
            for (auto it = dup.begin(); it != dup.end(); ++it)
                if (it.value().is_array()) s->duplicateOf.put(rt::toQString(it.key()), textsOf(it.value()));
        s->refused = IdQueue::fromJson(jField(*v, "refused"));
    }
    states_.put(vehicleId, s);
    return s;
}

rt::Task<void> RecordRepo::persist(QString vehicleId, std::shared_ptr<State> s) {
    ++revision_;
    rt::Json list = rt::Json::array();
    s->entries.forEach([&](const QString&, const ServiceRecord& r) { list.push_back(r.toLocalJson()); });
    rt::Json dup = rt::Json::object();
    s->duplicateOf.forEach([&](const QString& id, const QStringList& ids) {
        rt::Json a = rt::Json::array();
        for (const QString& x : ids) a.push_back(rt::toUtf8(x));
        dup[rt::toUtf8(id)] = std::move(a);
    });
    rt::Json o = rt::Json::object();
    o["entries"] = std::move(list);
    o["cursor"] = s->cursor;
    o["pendingPut"] = s->pendingPut.toJson();
    o["pendingDelete"] = s->pendingDelete.toJson();
    o["allowDuplicate"] = s->allowDuplicate.toJson();
    o["duplicateOf"] = std::move(dup);
    o["refused"] = s->refused.toJson();
    auto write = kv_.setJson(keyOf(vehicleId), o);
    co_await std::move(write);
}

std::vector<ServiceRecord> RecordRepo::entries(const QString& vehicleId) {
    std::vector<ServiceRecord> out;
    load(vehicleId)->entries.forEach([&](const QString&, const ServiceRecord& r) {
        if (!r.deletedAt) out.push_back(r);
    });
    std::stable_sort(out.begin(), out.end(), [](const ServiceRecord& a, const ServiceRecord& b) {
        if (a.performedOn != b.performedOn) return a.performedOn > b.performedOn;
        return a.rev.value_or(kNoRev) > b.rev.value_or(kNoRev);
    });
    return out;
}

std::optional<ServiceRecord> RecordRepo::byId(const QString& vehicleId, const QString& id) {
    const ServiceRecord* r = load(vehicleId)->entries.find(id);
    if (!r || r->deletedAt) return std::nullopt;
    return *r;
}

rt::Task<void> RecordRepo::save(ServiceRecord record) {
    if (!pathIdOk(record.id)) throw std::invalid_argument("record id cannot be sent");
    const QString vehicleId = record.vehicleId;
    const QString id = record.id;
    auto s = load(vehicleId);
    s->entries.put(id, std::move(record));
    s->pendingDelete.remove(id);
    s->refused.remove(id);
    s->pendingPut.add(id);
    s->duplicateOf.remove(id);
    s->edits.bump(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> RecordRepo::remove(QString vehicleId, QString id, rt::Instant at) {
    auto s = load(vehicleId);
    const ServiceRecord* r = s->entries.find(id);
    if (!r) co_return;
    const bool wasQueued = s->pendingPut.remove(id);
    const bool wasRefused = s->refused.remove(id);
    s->duplicateOf.remove(id);
    s->allowDuplicate.remove(id);
    // A record whose upload is out right now may reach the service: it is
    // deleted there like any uploaded record.
    if ((wasQueued || wasRefused) && !r->rev && !s->edits.sending(id)) {
        s->entries.remove(id);
    } else {
        rt::Json local = r->toLocalJson();
        local["deletedAt"] = rt::toUtf8(rt::isoUtcFull(at));
        s->entries.put(id, ServiceRecord::fromJson(local));
        s->pendingDelete.add(id);
    }
    s->edits.bump(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

bool RecordRepo::isPending(const QString& vehicleId, const QString& id) {
    return load(vehicleId)->pendingPut.contains(id);
}

std::optional<QStringList> RecordRepo::duplicateOf(const QString& vehicleId, const QString& id) {
    const QStringList* l = load(vehicleId)->duplicateOf.find(id);
    return l ? std::optional<QStringList>(*l) : std::nullopt;
}

rt::Task<void> RecordRepo::resolveDuplicate(QString vehicleId, QString id, bool keep) {
    auto s = load(vehicleId);
    s->duplicateOf.remove(id);
    if (keep) {
        s->allowDuplicate.add(id);
    } else {
        s->pendingPut.remove(id);
        s->allowDuplicate.remove(id);
        s->entries.remove(id);
        s->edits.bump(id);
    }
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

bool RecordRepo::isRefused(const QString& vehicleId, const QString& id) {
    return load(vehicleId)->refused.contains(id);
}

qsizetype RecordRepo::refusedCount(const QString& vehicleId) { return load(vehicleId)->refused.size(); }

qsizetype RecordRepo::pendingCount(const QString& vehicleId) {
    const auto s = load(vehicleId);
    return s->pendingPut.size() + s->pendingDelete.size();
}

RecordSaveOutcome RecordRepo::outcomeOf(const QString& vehicleId, const QString& id) {
    const auto s = load(vehicleId);
    if (s->duplicateOf.contains(id)) return RecordSaveOutcome::duplicate;
    if (s->refused.contains(id)) return RecordSaveOutcome::refused;
    if (s->pendingPut.contains(id)) return RecordSaveOutcome::queued;
    return RecordSaveOutcome::saved;
}

qint64 RecordRepo::cursor(const QString& vehicleId) { return load(vehicleId)->cursor; }

rt::Task<void> RecordRepo::resetCursor(QString vehicleId) {
    auto s = load(vehicleId);
    s->cursor = 0;
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> RecordRepo::drop(QString vehicleId) {
    states_.forget(vehicleId);
    ++revision_;
    auto r = kv_.remove(keyOf(vehicleId));
    co_await std::move(r);
}

rt::Task<void> RecordRepo::sync(ApiClient& client, QString vehicleId) {
    (void)carlogPath(vehicleId, u"records"_s);  // refuses a bad vehicle id before anything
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

// Uploads: a record the service calls a duplicate is parked in the queue
// with the ids it named; "validation_failed" is refused; an answer for a
// record changed meanwhile only brings its revision.
struct RecordPuts {
    using Answer = ServiceRecord;
    struct Refusal {
        std::optional<QStringList> duplicates;
    };
    PassportApi api;
    RecordRepo::State* s;
    const ServiceRecord* find(const QString& id) const { return s->entries.find(id); }
    bool parked(const QString& id) const { return s->duplicateOf.contains(id); }
    rt::Task<ServiceRecord> send(const QString& id, const ServiceRecord& local) const {
        return api.putRecord(local, s->allowDuplicate.contains(id));
    }
    static std::optional<Refusal> refusal(const ApiException& e) {
        if (e.code() == u"duplicate")
            return Refusal{e.body() ? textsOf(jField(*e.body(), "duplicateOf")) : QStringList()};
        if (e.code() == u"validation_failed") return Refusal{};
        return std::nullopt;
    }
    void changedMeanwhile(const QString& id, const std::optional<ServiceRecord>& answer) const {
        // Edited or deleted while the upload was out: the newer change stays
        // queued; it only learns that the record reached the service.
        if (answer && answer->id == id && answer->rev)
            if (ServiceRecord* now = s->entries.find(id); now && now->rev.value_or(0) < *answer->rev)
                now->rev = answer->rev;
    }
    bool refused(const QString& id, const Refusal& r) const {
        if (!r.duplicates) return true;
        s->duplicateOf.put(id, *r.duplicates);
        return false;
    }
    void accepted(const QString& id, ServiceRecord answer) const {
        if (answer.id == id) s->entries.put(id, std::move(answer));
        s->allowDuplicate.remove(id);
    }
};

// Deletes (the call itself takes a 404 as done); the tombstone goes once the
// service has the record deleted, unless it was saved again meanwhile.
struct RecordDeletes {
    static constexpr bool kKeepWhenChanged = true;
    PassportApi api;
    QString vehicleId;
    RecordRepo::State* s;
    rt::Task<void> send(const QString& id) const { return api.deleteRecord(vehicleId, id); }
    static bool done(const ApiException&) { return false; }
    void settled(const QString& id) const { s->entries.remove(id); }
};

}  // namespace

rt::Task<void> RecordRepo::syncPasses(ApiClient& client, QString vehicleId, std::shared_ptr<State> s,
                                      rt::LiveToken alive) {
    const PassportApi api(client);
    auto puts = sendQueuedPuts(SyncQueues{&s->pendingPut, &s->refused, &s->edits, &s->changes},
                               RecordPuts{api, s.get()}, alive);
    co_await std::move(puts);
    if (!alive) co_return;
    auto deletes = sendQueuedDeletes(SyncQueues{&s->pendingDelete, &s->refused, &s->edits, &s->changes},
                                     RecordDeletes{api, vehicleId, s.get()}, alive);
    co_await std::move(deletes);
    if (!alive) co_return;
    auto pull = pullCursorPages(
        s.get(), [&api, &vehicleId](qint64 cursor) { return api.records(vehicleId, cursor); },
        [](auto& page) -> auto& { return page.records; }, kMaxPages, alive);
    co_await std::move(pull);
}

}  // namespace mer
