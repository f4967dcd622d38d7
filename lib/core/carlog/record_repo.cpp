/*
 * Supplies the record-specific half of the offline collection instantiated at the end: sort order,
 * tombstones, the extra members stored beside the entries, and how uploads and deletes are sent
 * and their answers applied. When the service names duplicates, RecordPuts writes their ids into
 * extra.duplicateOf, and the record counts as parked while its id is there. A new save, a removal
 * or resolveDuplicate() ends that. An id in extra.allowDuplicate changes the flag sent with the
 * next upload and is dropped once an upload is accepted.
 */
#include "lib/core/carlog/record_repo.h"

#include "lib/core/base/json_view.h"
#include "lib/core/carlog/offline_collection_impl.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/passport_api.h"
#include "runtime/time.h"

#include <string_view>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace record_repo_impl {

// Stands in for a missing revision when sorting: of two records from the same day, one without a
// revision comes before one with revision 7.
constexpr qint64 kNoRev = qint64(1) << 30;

// The items of a list, each in its text form (the number 12 as "12").
QStringList textsOf(JsonView list) {
    // An element without a text form is left out, so the result can be shorter than the list.
    QStringList out;
    list.eachElement([&](JsonView e) {
        if (auto t = e.str()) out.push_back(*t);
    });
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
    // Reached just for a value outside the enumerators; without a default case the compiler can
    // warn when a new one is not handled.
    return {};
}

bool RecordStorage::before(const ServiceRecord& a, const ServiceRecord& b) {
    if (a.performedOn != b.performedOn) return a.performedOn > b.performedOn;
    return a.rev.value_or(kNoRev) > b.rev.value_or(kNoRev);
}

std::optional<ServiceRecord> RecordStorage::read(JsonView item) {
    if (!item.isObject()) return std::nullopt;
    return ServiceRecord::fromJson(item);
}

ServiceRecord RecordStorage::tombstone(const ServiceRecord& r, rt::Instant at) {
    // Going through the local JSON form carries over whatever toLocalJson() writes, with deletedAt
    // set on top.
    rt::Json local = r.toLocalJson();
    local["deletedAt"] = rt::toUtf8(rt::isoUtcFull(at));
    return ServiceRecord::fromJson(local);
}

void RecordStorage::readExtra(const char* name, JsonView value, Extra& extra) {
    // Compares the characters, not the pointers. kStored marks two members as extra, so a name
    // other than allowDuplicate means duplicateOf; writeExtra() relies on the same split.
    if (std::string_view(name) == kAllowDuplicate) {
        extra.allowDuplicate = IdQueue::fromJson(value);
    } else {
        value.eachMember([&](const QString& id, JsonView ids) {
            // A value that is not a list is skipped and parks nothing, while an empty list still
            // parks the record, because parking depends on the id being present.
            if (ids.isList()) extra.duplicateOf.put(id, textsOf(ids));
        });
    }
}

rt::Json RecordStorage::writeExtra(const char* name, const Extra& extra) {
    if (std::string_view(name) == kAllowDuplicate) return extra.allowDuplicate.toJson();
    rt::Json dup = rt::Json::object();
    extra.duplicateOf.forEach([&](const QString& id, const QStringList& ids) { dup[rt::toUtf8(id)] = jsonOf(ids); });
    return dup;
}

// Unparks the record but leaves an earlier allowDuplicate entry in place.
void RecordStorage::onSave(State& s, ServiceRecord& record) { s.extra.duplicateOf.remove(record.id); }

void RecordStorage::onRemove(State& s, const QString& id) {
    s.extra.duplicateOf.remove(id);
    s.extra.allowDuplicate.remove(id);
}

std::optional<QStringList> RecordRepo::duplicateOf(const QString& vehicleId, const QString& id) {
    const QStringList* l = std::as_const(stateOf(vehicleId)->extra.duplicateOf).find(id);
    return l ? std::optional<QStringList>(*l) : std::nullopt;
}

rt::Task<void> RecordRepo::resolveDuplicate(QString vehicleId, QString id, bool keep) {
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    s->extra.duplicateOf.remove(id);
    // Keeping leaves the queued upload alone and makes its next attempt carry the allow flag.
    // Otherwise the record leaves the queue and the entries outright, without a tombstone.
    if (keep) {
        s->extra.allowDuplicate.add(id);
    } else {
        s->puts.remove(id);
        s->extra.allowDuplicate.remove(id);
        s->entries.remove(id);
        s->edits.bump(id);
    }
    co_await persist(vehicleId, s);
}

RecordSaveOutcome RecordRepo::outcomeOf(const QString& vehicleId, const QString& id) {
    const auto s = stateOf(vehicleId);
    // The order matters: a parked record is still in puts, so testing puts first would report it
    // as queued.
    if (s->extra.duplicateOf.contains(id)) return RecordSaveOutcome::duplicate;
    if (s->refused.contains(id)) return RecordSaveOutcome::refused;
    if (s->puts.contains(id)) return RecordSaveOutcome::queued;
    return RecordSaveOutcome::saved;
}

namespace {

// Uploads: a record the service calls a duplicate is parked in the queue
// with the ids it named; "validation_failed" is refused; an answer for a
// record changed meanwhile only brings its revision.
struct RecordPuts {
    using Answer = ServiceRecord;
    // With `duplicates` set, even to an empty list, the record gets parked; without it the refusal
    // is final until the next save.
    struct Refusal {
        std::optional<QStringList> duplicates;
    };
    PassportApi api;
    RecordStorage::State* s;
    const ServiceRecord* find(const QString& id) const { return std::as_const(s->entries).find(id); }
    bool parked(const QString& id) const { return s->extra.duplicateOf.contains(id); }
    rt::Task<ServiceRecord> send(const QString& id, const ServiceRecord& local) const {
        return api.putRecord(local, s->extra.allowDuplicate.contains(id));
    }
    static std::optional<Refusal> refusal(const ApiException& e) {
        if (e.code() == u"duplicate")
            return Refusal{e.body() ? textsOf(jField(*e.body(), "duplicateOf")) : QStringList()};
        if (e.code() == u"validation_failed") return Refusal{};
        // Other errors are no verdict on the record itself.
        return std::nullopt;
    }
    // The revision is only ever raised, a missing one counting as 0: an answer with 5 turns none
    // or 3 into 5 but leaves 7 alone.
    void changedMeanwhile(const QString& id, const std::optional<ServiceRecord>& answer) const {
        // Edited or deleted while the upload was out: the newer change stays
        // queued; it only learns that the record reached the service.
        if (answer && answer->id == id && answer->rev)
            if (ServiceRecord* now = s->entries.find(id); now && now->rev.value_or(0) < *answer->rev)
                now->rev = answer->rev;
    }
    // True stands for a plain refusal, false for a record parked instead.
    bool refused(const QString& id, const Refusal& r) const {
        if (!r.duplicates) return true;
        s->extra.duplicateOf.put(id, *r.duplicates);
        return false;
    }
    void accepted(const QString& id, ServiceRecord answer) const {
        // The service's copy replaces the local entry only under the same id; the allowance is
        // used up either way.
        if (answer.id == id) s->entries.put(id, std::move(answer));
        s->extra.allowDuplicate.remove(id);
    }
};

// Deletes (the call itself takes a 404 as done); the tombstone goes once the
// service has the record deleted, unless it was saved again meanwhile.
struct RecordDeletes {
    static constexpr bool kKeepWhenChanged = true;
    PassportApi api;
    QString vehicleId;
    RecordStorage::State* s;
    rt::Task<void> send(const QString& id) const { return api.deleteRecord(vehicleId, id); }
    static bool done(const ApiException&) { return false; }
    void settled(const QString& id) const { s->entries.remove(id); }
};

}  // namespace

auto RecordStorage::puts(ApiClient& client, const QString&, State* s) { return RecordPuts{PassportApi(client), s}; }

auto RecordStorage::deletes(ApiClient& client, const QString& vehicleId, State* s) {
    return RecordDeletes{PassportApi(client), vehicleId, s};
}

auto RecordStorage::page(ApiClient& client, const QString& vehicleId, qint64 cursor) {
    return PassportApi(client).records(vehicleId, cursor);
}

// Has to follow puts(), deletes() and page(): their auto return types are known only once their
// bodies have been seen.
template class OfflineCollection<ServiceRecord, RecordStorage>;

}  // namespace mer
