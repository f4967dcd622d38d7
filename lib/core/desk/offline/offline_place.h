#pragma once
// What the parts of the desk's offline layer share: the state of the chosen
// workshop's desk in memory (DeskPlace: its records, cache, index and saver),
// and the desk's services (DeskCore: the stores, the server, the clock, the
// connection state, the listeners and which workshop's state is loaded).
//
// Every operation takes the loaded state once at its start and drops what it
// gets once that state is no longer the current one.
#include "lib/core/desk/offline/desk_overlay.h"
#include "lib/core/desk/offline/offline_cache.h"
#include "lib/core/desk/offline/offline_index.h"
#include "lib/core/desk/offline/offline_link.h"
#include "lib/core/desk/offline/offline_saver.h"
#include "lib/core/desk/offline/offline_state.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace mer {

class BlobStore;

// Talks to the server, never coming back into the desk layer.
using DeskSendFn = std::function<rt::Task<rt::Json>(QByteArray method, QString path, std::optional<rt::Json> body,
                                                    ApiHeaders headers, std::optional<ApiQuery> query,
                                                    std::optional<std::chrono::milliseconds> timeout)>;
// A read (GET) of the server whose answer is handed over as it came: its
// status (2xx: a failure raises as ApiClient::fail) and its body.
using DeskFetchFn = std::function<rt::Task<rt::HttpResponse>(QString path, std::optional<ApiQuery> query,
                                                             std::optional<std::chrono::milliseconds> timeout)>;

// The desk state of one scope (workshop and user), loaded from the stores:
// its records, its answer cache, its local index and the saver that writes
// them. The parts read the records and ask the cache and the index; every
// change goes through the operations below, which change the records, the
// cache and the index together and hand the change to the saver. What a part
// keeps of a scope beyond these (the replay's back-offs, the warm-up's time)
// the part keeps itself.
class DeskPlace : public std::enable_shared_from_this<DeskPlace> {
public:
    using Seq = DeskQueue::Seq;

    static std::shared_ptr<DeskPlace> open(const DeskScope& scope, KvStore& kv, BlobStore& blobs, rt::Clock& clock,
                                           rt::LiveToken alive);
    DeskPlace(const DeskScope& scope, KvStore& kv, BlobStore& blobs, rt::Clock& clock, rt::LiveToken alive);
    DeskPlace(const DeskPlace&) = delete;
    DeskPlace& operator=(const DeskPlace&) = delete;

    const DeskScope& scope() const { return scope_; }
    const DeskKeys& keys() const { return keys_; }
    // The records, to read.
    const DeskQueue& queue() const { return queue_; }

    // ---- the cache and the index ----
    // The answer under the cache key, from memory or the stores. The caller
    // keeps this state alive meanwhile.
    rt::Task<std::optional<DeskCached>> cached(QString key) { return cache_.cached(std::move(key)); }
    // An answer from the index or a filtered cached list (DeskIndex::search).
    rt::Task<std::optional<DeskCached>> search(QString path, DeskQuery query, rt::Instant lastOk) {
        return index_.search(cache_, std::move(path), std::move(query), lastOk);
    }
    std::optional<rt::Json> itemSeen(qint64 id) const { return index_.itemSeen(id); }
    // A server answer of a read: kept under the key, written with the save
    // returned (answers of lists the index keeps go into it with `index`).
    rt::SharedFuture<void> keepAnswer(const QString& key, rt::Json answer);
    // For an answer whose stored form a worker makes meanwhile
    // (DeskCache::arrive and DeskCache::stage): its turn, then the answer
    // kept with the save returned, unless a later one of the key came.
    quint64 arrive(const QString& key) { return cache_.arrive(key); }
    rt::SharedFuture<void> keepAnswer(const QString& key, quint64 turn, DeskCache::Stored stored,
                                      std::optional<rt::Json> answer, rt::Instant at);
    rt::Task<void> index(QString path, DeskQuery query, rt::Json answer) {
        return index_.index(std::move(path), std::move(query), std::move(answer));
    }
    // Rows of a long answer's text (DeskIndex::rowsOf) into the index, and
    // how many the entry of the path's rows holds.
    rt::Task<void> indexRows(DeskIndexRows rows) { return index_.indexRows(std::move(rows)); }
    std::size_t indexedRows(const QString& path) const { return index_.storedRows(path); }

    // ---- the write path ----
    qint64 nextTemp() { return queue_.nextTemp(); }
    // A new write at the end of the queue; stored by the next save (`store`).
    Seq enqueue(DeskQueuedWrite w) { return queue_.push(std::move(w)); }
    // A write out of the queue (dropped here, discarded, or not stored).
    bool drop(const QString& id) { return queue_.remove(id); }
    // A queued line changed here: the fields of `fields` that are set.
    void changeLine(Seq seq, const rt::Json& fields);
    // The write is answered locally from now on (stored as such already).
    void answeredHere(Seq seq) { queue_.editNotStored(seq).offline = true; }

    // ---- the replay ----
    // The next write to send from the head of the queue, past the ones in
    // `skip`; writes that need a temporary id no waiting write makes are
    // refused on the way ("depends"), and `changed` is set.
    std::optional<Seq> nextToSend(const QSet<QString>& skip, bool& changed);
    // Claims: a write that may be on the service (DeskQueue::claim).
    void claim(const QString& id) { queue_.claim(id); }
    // A write on its way (DeskQueue::sending).
    void sending(Seq seq) { queue_.sending(seq); }
    rt::Json takeSentBody(Seq seq) { return queue_.takeSentBody(seq); }
    void sendEnded(Seq seq) { queue_.sendEnded(seq); }
    void release(const QString& id) { queue_.release(id); }
    // The outcomes of a send. The write `w` (as it was sent; it may have
    // left the queue meanwhile) was done: it leaves the queue as `record`, the server id of its temporary id (if it made one) and the
    // answer's "updatedAt" as the "seen" of the writes waiting on its page
    // are taken in. Of `w` only its id, path, kind and temporary id are read
    // (its body may have gone to the record). What is left, the answer
    // cached as the page it changed and the save that follows, is done by
    // `keepSent`.
    struct AnswerToKeep {
        std::optional<QString> page;  // the cache key of the page, if the answer is kept
        rt::Json answer;
    };
    [[nodiscard]] AnswerToKeep sent(const DeskQueuedWrite& w, std::optional<qint64> serverId, DeskSent record, rt::Json answer);
    void keepSent(AnswerToKeep rest);
    // Refused with a caller waiting for it: out of the queue.
    void refusedForCaller(const QString& id);
    // Refused for good (state "refused"), or to be tried later (it keeps its
    // state): with the refusal's code, message and reason.
    void refused(Seq seq, QString code, std::optional<QString> message, std::optional<QString> reason);
    void tryLater(Seq seq, QString code, std::optional<QString> message, std::optional<QString> reason);
    // A refused write waits again under a new key, with `change` applied;
    // the writes refused for needing its temporary id wait again too.
    void requeue(Seq seq, const std::function<void(DeskQueuedWrite&)>& change);
    void markSeen(const QString& id) { queue_.markSeen(id); }

    // ---- saving ----
    // Ends with a save that holds every change made so far.
    rt::SharedFuture<void> store() { return saver_.save(); }
    // Ends once the claims as they are now are stored.
    rt::SharedFuture<void> storeClaims() { return saver_.saveClaims(); }
    // A save nobody waits for, soon (DeskSaver::saveSoon).
    void storeSoon() { saver_.saveSoon(); }
    // The state is about to be let go: a save put off starts now.
    void startPutOff() { saver_.startPutOff(); }
    // Ends once nothing waits to be written.
    rt::Task<void> settle();
    bool unsaved() const { return saver_.dirty() || saver_.saving(); }
    // While a pass sends: removals of stored entries wait.
    void holdRemovals() { saver_.holdRemovals(); }
    void releaseRemovals() { saver_.releaseRemovals(); }

private:
    const DeskScope scope_;
    const DeskKeys keys_;
    DeskQueue queue_;
    DeskCache cache_;
    DeskIndex index_;
    DeskSaver saver_;
};

class DeskCore {
public:
    using PlaceFn = std::function<std::optional<qint64>()>;
    using UserFn = std::function<QString()>;

    // The sender, the place and the user must be given
    // (std::invalid_argument).
    DeskCore(BlobStore& blobs, KvStore& kv, DeskSendFn send, PlaceFn place, UserFn user, rt::Clock& clock);
    // Reads fetched as text by `fetch` (which must be given too): a long
    // answer is kept and handed on as the text that came.
    DeskCore(BlobStore& blobs, KvStore& kv, DeskSendFn send, DeskFetchFn fetch, PlaceFn place, UserFn user,
             rt::Clock& clock);
    DeskCore(const DeskCore&) = delete;
    DeskCore& operator=(const DeskCore&) = delete;

    BlobStore& blobs;
    KvStore& kv;
    const DeskSendFn send;
    // None: reads go through `send` as documents.
    const DeskFetchFn fetch;
    rt::Clock& clock;
    DeskLink link;

    // The word behind names and numbers of things made offline, as the
    // screens' language writes it.
    const QString& provisionalWord() const { return provisionalWord_; }
    void setProvisionalWord(QString word) { provisionalWord_ = std::move(word); }
    // What the overlay reads of the state: the provisional word, today, the
    // id map and the item lookup, as they are now.
    DeskLook look(const DeskPlace& p) const;

    std::optional<DeskScope> scopeNow() const;
    // The state of the chosen scope, loaded (again) when it changed; none
    // without a chosen workshop. Synchronous.
    std::shared_ptr<DeskPlace> ensure();
    // The state is still the loaded one, of the chosen scope.
    bool current(const std::shared_ptr<DeskPlace>& p) const;
    const std::shared_ptr<DeskPlace>& loaded() const { return place_; }

    using ListenerId = std::uint64_t;
    ListenerId addListener(std::function<void()> fn);
    void removeListener(ListenerId id);
    void notify();

    rt::LiveToken token() const { return live_.token(); }
    // Let go before the desk ends: a save put off starts now.
    void close();

private:
    DeskCore(BlobStore& blobs, KvStore& kv, DeskSendFn send, DeskFetchFn fetch, PlaceFn place, UserFn user,
             rt::Clock& clock, bool fetches);

    QString provisionalWord_ = QStringLiteral("مؤقت");
    PlaceFn placeFn_;
    UserFn userFn_;
    std::shared_ptr<DeskPlace> place_;
    std::map<ListenerId, std::function<void()>> listeners_;
    ListenerId nextListener_ = 1;
    rt::Liveness live_;
};

}  // namespace mer
