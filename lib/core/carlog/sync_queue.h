#pragma once
// What the owner's offline stores share: the ordered set of queued ids, the
// edit counter that tells whether an entry changed while its own request was
// out, the paths of a vehicle's collections and the keeping of one state per
// vehicle.
#include "lib/core/base/json_view.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/authed_run.h"  // AuthedRun
#include "runtime/json.h"
#include "runtime/task.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

// An ordered set of ids: an id is held once, a new id goes last, an id added
// again keeps its place.
class IdQueue {
public:
    bool contains(const QString& id) const { return pos_.contains(id); }
    // True when the id was not held before.
    bool add(const QString& id);
    // True when the id was held.
    bool remove(const QString& id);
    // The ids in order (a copy: a pass walks it while the queue changes).
    QStringList items() const;
    qsizetype size() const { return pos_.size(); }
    bool empty() const { return pos_.isEmpty(); }

    // The ids as a JSON list of texts.
    rt::Json toJson() const;
    // The text items of a list, in order; other items and non-lists are skipped.
    static IdQueue fromJson(JsonView list);

private:
    QHash<QString, quint64> pos_;
    std::map<quint64, QString> order_;
    quint64 next_ = 0;
};

// Counts the local changes of each id and the requests out for it, so that a
// sync can tell whether an entry changed while its upload was on the way and
// so that two overlapping syncs never send the same id at the same time.
class EditCounter {
public:
    // A local change of the id (save, delete).
    void bump(const QString& id) { ++counts_[id]; }
    quint64 of(const QString& id) const { return counts_.value(id, 0); }
    bool changedSince(const QString& id, quint64 mark) const { return of(id) != mark; }

    // A request for the id is out while a Sending lives.
    bool sending(const QString& id) const { return out_.value(id, 0) > 0; }

    class Sending {
    public:
        Sending(EditCounter& c, QString id) : c_(&c), id_(std::move(id)), mark_(c.of(id_)) { ++c_->out_[id_]; }
        ~Sending() {
            if (--c_->out_[id_] <= 0) c_->out_.remove(id_);
        }
        Sending(const Sending&) = delete;
        Sending& operator=(const Sending&) = delete;
        // The change count when the send began.
        quint64 mark() const { return mark_; }
        // The entry changed locally since the send began.
        bool changed() const { return c_->changedSince(id_, mark_); }

    private:
        EditCounter* c_;
        QString id_;
        quint64 mark_;
    };

private:
    QHash<QString, quint64> counts_;
    QHash<QString, int> out_;
};

// "/vehicles/{vehicleId}/{collection}", then "/{id}" when an id is given;
// each id is one percent-encoded path segment. Raises std::invalid_argument
// for an id "", "." or "..".
QString carlogPath(const QString& vehicleId, const QString& collection, const std::optional<QString>& id = std::nullopt);
// True when the id can be put into a path ("", "." and ".." cannot).
bool pathIdOk(const QString& id);

// A number no other change has: a version of a map that moved.
quint64 nextVersion();

// A map from id to value that keeps the order in which ids came: replacing a
// value keeps its place, a new id goes last. Its version moves with every
// change (a value handed out to be changed counts as one).
template <typename T>
class OrderedMap {
public:
    quint64 version() const { return version_; }
    bool contains(const QString& id) const { return pos_.contains(id); }
    const T* find(const QString& id) const {
        const auto it = pos_.constFind(id);
        return it == pos_.constEnd() ? nullptr : &items_.at(it.value()).second;
    }
    T* find(const QString& id) {
        const auto it = pos_.constFind(id);
        if (it == pos_.constEnd()) return nullptr;
        version_ = nextVersion();
        noteChange(it.value());
        return &items_.at(it.value()).second;
    }
    void put(const QString& id, T value) {
        version_ = nextVersion();
        const auto it = pos_.constFind(id);
        if (it != pos_.constEnd()) {
            noteChange(it.value());
            items_.at(it.value()).second = std::move(value);
            return;
        }
        const quint64 at = next_++;
        noteChange(at);
        pos_.insert(id, at);
        items_.emplace(at, std::pair<QString, T>(id, std::move(value)));
    }
    bool remove(const QString& id) {
        const auto it = pos_.find(id);
        if (it == pos_.end()) return false;
        version_ = nextVersion();
        noteChange(it.value());
        items_.erase(it.value());
        pos_.erase(it);
        return true;
    }
    qsizetype size() const { return pos_.size(); }
    bool empty() const { return pos_.isEmpty(); }
    // Where the id stands in the order: a later id ranks higher, and a value
    // put again keeps its rank. None for an id not kept.
    std::optional<quint64> rank(const QString& id) const {
        const auto it = pos_.constFind(id);
        if (it == pos_.constEnd()) return std::nullopt;
        return it.value();
    }
    // The same ids in the same order with equal values (versions aside).
    bool operator==(const OrderedMap& o) const {
        if (size() != o.size()) return false;
        auto a = items_.begin();
        auto b = o.items_.begin();
        for (; a != items_.end(); ++a, ++b)
            if (a->second.first != b->second.first || !(a->second.second == b->second.second)) return false;
        return true;
    }
    // Calls f(id, value) in order.
    template <typename F>
    void forEach(F&& f) const {
        for (const auto& [at, item] : items_) f(item.first, item.second);
    }
    // Calls f(rank, id, value) in order for the ranks from `from` up to, not
    // including, `to`.
    template <typename F>
    void forEachRanked(quint64 from, quint64 to, F&& f) const {
        for (auto it = items_.lower_bound(from); it != items_.end() && it->first < to; ++it)
            f(it->first, it->second.first, it->second.second);
    }
    std::vector<T> values() const {
        std::vector<T> out;
        out.reserve(items_.size());
        for (const auto& [at, item] : items_) out.push_back(item.second);
        return out;
    }

    // What changed since the map was last marked in step (markInStep), for a
    // holder that keeps something made from it up to date: the ranks of the
    // ids put, removed or handed out to be changed since the version
    // inStepAt() (repeats and all). A map copied or moved carries its record
    // along, so a map put in place of another tells its own changes from the
    // version it was marked at. Past a length the record stops and
    // everyChanged() says the whole map is to be taken anew.
    const std::vector<quint64>& changedRanks() const { return changed_; }
    bool everyChanged() const { return everyChanged_; }
    quint64 inStepAt() const { return inStepAt_; }
    void markInStep() {
        changed_.clear();
        everyChanged_ = false;
        inStepAt_ = version_;
    }

private:
    void noteChange(quint64 rank) {
        if (everyChanged_) return;
        // A record longer than an eighth of the map costs more than taking
        // the whole map anew would.
        if (changed_.size() >= 64 + std::size_t(pos_.size()) / 8) {
            everyChanged_ = true;
            std::vector<quint64>().swap(changed_);
            return;
        }
        changed_.push_back(rank);
    }

    QHash<QString, quint64> pos_;
    std::map<quint64, std::pair<QString, T>> items_;
    quint64 next_ = 0;
    quint64 version_ = nextVersion();
    std::vector<quint64> changed_;
    bool everyChanged_ = false;
    quint64 inStepAt_ = 0;  // no version: never in step
};

// One state object per vehicle, made on first use. A sync holds the state it
// started with; `holds` tells whether that state is still the vehicle's
// (drop forgets it, and a sync of a dropped vehicle must not write it back).
template <typename State>
class VehicleStates {
public:
    std::shared_ptr<State> find(const QString& vehicleId) const { return map_.value(vehicleId); }
    void put(const QString& vehicleId, std::shared_ptr<State> s) { map_.insert(vehicleId, std::move(s)); }
    void forget(const QString& vehicleId) { map_.remove(vehicleId); }
    bool holds(const QString& vehicleId, const std::shared_ptr<State>& s) const {
        return map_.value(vehicleId) == s;
    }

private:
    QHash<QString, std::shared_ptr<State>> map_;
};

// The list under "data" of a list answer: missing or null gives an empty
// list; any other value that is not a list is a malformed answer (the local
// list must not be wiped by it) and raises FormatError.
const rt::Json& carlogDataList(const rt::Json& reply);

// Awaits a request and drops its answer.
rt::Task<void> ignoreAnswer(rt::Task<rt::Json> request);

// Puts what the device still owes the service into a list the service sent:
// ids deleted here stay out, entries queued for upload or refused keep their
// local form. Replaces `entries` and moves `changes` when anything differs.
template <typename T>
void takeFetched(OrderedMap<T>& entries, OrderedMap<T> fresh, const IdQueue& puts, const IdQueue& deletes,
                 const IdQueue& refused, quint64& changes) {
    for (const QString& id : deletes.items()) fresh.remove(id);
    QStringList keep = puts.items();
    for (const QString& id : refused.items())
        if (!keep.contains(id)) keep.push_back(id);
    for (const QString& id : keep)
        if (const T* local = entries.find(id)) fresh.put(id, *local);
    if (!(fresh == entries)) {
        entries = std::move(fresh);
        ++changes;
    }
}

// Awaits the passes of one vehicle's sync, then, while the store still keeps
// that vehicle's state (`kept`), stores the state when its change count moved
// past `*mark` (and sets `*mark` to it). A failure of the passes is passed on
// after that. True when the caller may go on: no failure, the store keeps the
// state. Tied to the store's life (`alive`).
rt::Task<bool> storeAfterPasses(rt::Task<void> passes, const quint64* changes, quint64* mark, rt::LiveToken alive,
                                std::function<bool()> kept, std::function<rt::Task<void>()> store);

// The queues one pass of a sync walks, all of one vehicle's state, which the
// caller keeps alive for the pass.
struct SyncQueues {
    IdQueue* queue;         // the ids to send, walked as a copy taken at the start
    IdQueue* refused;       // where refused uploads are kept (uploads only)
    EditCounter* edits;
    quint64* changes;       // moves with every id the pass settles, refuses or sends
};

// Sends the queued deletes in queue order. An id that can't be put into a
// path was never on the service: it is settled without a request. What
// differs between the stores comes from `hooks`:
//   rt::Task<void> send(const QString& id)   the request
//   bool done(const ApiException& e)         a failure that still settles the
//                                            id (the stores' "404 counts as
//                                            done"); any other failure ends
//                                            the pass
//   void settled(const QString& id)          after the id left the queue
//   static constexpr bool kKeepWhenChanged   a local change of the id while
//                                            its request was out keeps it queued
template <typename Hooks>
rt::Task<void> sendQueuedDeletes(SyncQueues q, Hooks hooks, rt::LiveToken alive) {
    co_await rt::ownedBy(std::move(alive));
    for (const QString& id : q.queue->items()) {
        if (!q.queue->contains(id) || q.edits->sending(id)) continue;
        ++*q.changes;  // this id is settled, refused or sent now
        if (!pathIdOk(id)) {
            q.queue->remove(id);
            hooks.settled(id);
            continue;
        }
        EditCounter::Sending out(*q.edits, id);
        try {
            co_await hooks.send(id);
        } catch (const ApiException& e) {
            if (!hooks.done(e)) throw;
        }
        if (Hooks::kKeepWhenChanged && out.changed()) continue;
        q.queue->remove(id);
        hooks.settled(id);
    }
}

// Sends the queued uploads in queue order. An entry gone from the device
// leaves the queue; an id that can't be put into a path is refused without a
// request. When the entry changed on the device while its upload was out, the
// newer change stays queued and the answer does not replace it. What differs
// between the stores comes from `hooks`:
//   using Answer, Refusal                    the decoded answer; what a refusal carries
//   const auto* find(const QString& id)      the local entry, or null
//   bool parked(const QString& id)           stays queued without being sent
//   rt::Task<Answer> send(const QString& id, const Entry& local)
//                                            the request; takes what it sends
//                                            before it first suspends
//   std::optional<Refusal> refusal(const ApiException& e)
//                                            the store's refusal rule; none:
//                                            the failure ends the pass
//   void changedMeanwhile(const QString& id, const std::optional<Answer>& answer)
//   bool refused(const QString& id, const Refusal& r)
//                                            true: the id leaves the queue and
//                                            is kept as refused; false: the
//                                            hook kept it queued
//   void accepted(const QString& id, Answer answer)  after the id left the queue
template <typename Hooks>
rt::Task<void> sendQueuedPuts(SyncQueues q, Hooks hooks, rt::LiveToken alive) {
    co_await rt::ownedBy(std::move(alive));
    using Answer = typename Hooks::Answer;
    using Refusal = typename Hooks::Refusal;
    for (const QString& id : q.queue->items()) {
        if (!q.queue->contains(id) || q.edits->sending(id)) continue;
        ++*q.changes;  // this id is settled, refused or sent now
        const auto* local = hooks.find(id);
        if (!local) {
            q.queue->remove(id);
            continue;
        }
        if (hooks.parked(id)) continue;
        if (!pathIdOk(id)) {
            q.queue->remove(id);
            q.refused->add(id);
            continue;
        }
        EditCounter::Sending out(*q.edits, id);
        std::optional<Answer> answer;
        std::optional<Refusal> refusal;
        try {
            answer = co_await hooks.send(id, *local);
        } catch (const ApiException& e) {
            refusal = hooks.refusal(e);
            if (!refusal) throw;
        }
        if (out.changed()) {
            hooks.changedMeanwhile(id, answer);
            continue;
        }
        if (refusal) {
            if (hooks.refused(id, *refusal)) {
                q.queue->remove(id);
                q.refused->add(id);
            }
            continue;
        }
        q.queue->remove(id);
        hooks.accepted(id, std::move(*answer));
    }
}

// Pulls the service's pages after the kept cursor into `s->entries`, at most
// `maxPages` of them. An id with a change of the device's own still queued
// (or refused) keeps the device's side; a deleted one leaves. `fetch(cursor)`
// asks for the page after `cursor` and `items(page)` is its list.
template <typename State, typename Fetch, typename Items>
rt::Task<void> pullCursorPages(State* s, Fetch fetch, Items items, int maxPages, rt::LiveToken alive) {
    co_await rt::ownedBy(std::move(alive));
    for (int page = 0; page < maxPages; ++page) {
        auto got = co_await fetch(s->cursor);
        auto& list = items(got);
        for (auto& e : list) {
            if (s->puts.contains(e.id) || s->deletes.contains(e.id) || s->refused.contains(e.id)) continue;
            if (e.deletedAt) {
                s->entries.remove(e.id);
            } else {
                const QString id = e.id;
                s->entries.put(id, std::move(e));
            }
        }
        const bool grew = got.cursor > s->cursor;
        if (grew || !list.empty()) ++s->changes;
        if (grew) s->cursor = got.cursor;
        if (list.empty() || !grew) break;
    }
}

}  // namespace mer
