#pragma once
// The workshop desk's offline layer. It sits under the service client for the
// paths under "/shop": reads are answered from the network, else from the
// answer cache, the local search index or the queued writes; writes that may
// wait are queued with idempotency keys and temporary ids, answered locally
// and replayed exactly once when the connection is back.
//
// All state is kept per workshop and per signed-in user: another user on the
// same computer never sees this user's cached pages, and this user's queued
// writes are sent only in this user's session. Every operation takes the
// workshop and user once at its start, builds every key from them, and drops
// what it gets once they are no longer current.
//
// DeskSync is the entry that the typed desk calls and the screens see; the
// work is done by its parts (offline_*.h): the records and their stored form
// (DeskQueue), the saver, the answer cache, the local index, the overlay of
// the queue on answers, the write path, the replay, the live-data rows and
// the read path with the warm-up.
#include "lib/core/desk/offline/desk_overlay.h"
#include "lib/core/desk/desk_records.h"
#include "lib/core/desk/offline/offline_cache.h"
#include "lib/core/desk/offline/offline_live.h"
#include "lib/core/desk/offline/offline_place.h"
#include "lib/core/desk/offline/offline_read.h"
#include "lib/core/desk/offline/offline_replay.h"
#include "lib/core/desk/offline/desk_kinds.h"
#include "lib/core/desk/offline/offline_state.h"
#include "lib/core/desk/offline/offline_write.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/service/run_context.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

class BlobStore;

class DeskSync final : public DeskEntry {
public:
    // Talks to the server, never coming back into this layer.
    using SendFn = DeskSendFn;
    // The chosen workshop, or none.
    using PlaceFn = DeskCore::PlaceFn;
    // The signed-in user's id (not a token); empty when unknown.
    using UserFn = DeskCore::UserFn;

    // Reads the server's answers as documents. Every function must be given
    // (std::invalid_argument).
    using FetchFn = DeskFetchFn;
    DeskSync(BlobStore& blobs, KvStore& kv, SendFn send, PlaceFn place, rt::Clock& clock, UserFn user);
    // Reads fetched by `fetch`: a long answer is kept as the text that came
    // and handed on as such (readAnswer).
    DeskSync(BlobStore& blobs, KvStore& kv, SendFn send, FetchFn fetch, PlaceFn place, rt::Clock& clock, UserFn user);
    ~DeskSync() override;
    DeskSync(const DeskSync&) = delete;
    DeskSync& operator=(const DeskSync&) = delete;

    // ---- the entry of the typed desk calls ----
    bool on() const override;
    rt::Task<rt::Json> read(RunContext run, QString path, std::optional<ApiQuery> query) override;
    rt::Task<DeskAnswer> readAnswer(RunContext run, QString path, std::optional<ApiQuery> query) override;
    // A write of a kind must have its kind's method and form of path
    // (std::logic_error otherwise).
    rt::Task<rt::Json> write(RunContext run, DeskCall write) override;

    // ---- change notifier ----
    using ListenerId = DeskCore::ListenerId;
    ListenerId addListener(std::function<void()> fn) { return core_.addListener(std::move(fn)); }
    void removeListener(ListenerId id) { core_.removeListener(id); }

    // ---- views (after reloading the state of the chosen workshop) ----
    std::vector<DeskQueuedWrite> items();
    int waiting();
    int refused();
    // Stored writes that were not valid desk writes (not of one of the desk's
    // kinds, a repeated id, no key) and were dropped when the queue was read.
    int droppedStored();
    std::vector<DeskSent> sent();
    int clashes();
    bool offline() const { return core_.link.offline(); }
    std::optional<rt::Instant> lastOk() const { return core_.link.lastOk(); }
    std::optional<rt::Instant> lastFail() const { return core_.link.lastFail(); }
    bool failedLately() const { return core_.link.failedLately(); }

    // The word behind names and numbers of things made offline, in the
    // language the screens show.
    const QString& provisionalWord() const { return core_.provisionalWord(); }
    void setProvisionalWord(QString word) { core_.setProvisionalWord(std::move(word)); }

    // ---- replay and the user's actions on the queue ----
    rt::SharedFuture<void> flush() { return replay_.flush(); }
    // Puts a refused write back in the queue with a fresh key and starts a
    // pass. A write that still waits keeps its key: nothing changes.
    rt::Task<void> retry(QString writeId) { return replay_.retry(std::move(writeId)); }
    rt::Task<void> discard(QString writeId) { return replay_.discard(std::move(writeId)); }
    rt::Task<void> seenNote(QString writeId) { return replay_.seenNote(std::move(writeId)); }
    // Ends once every change made so far is written, a save put off
    // included. A process about to end waits for it, so the queue's last
    // state is kept.
    rt::Task<void> settle();

    // ---- live-data rows ----
    // The entry key of a job's live-data session in the chosen workshop.
    QString liveKey(qint64 job, qint64 session) const { return live_.liveKey(job, session); }
    // The live screen holds the key while it still records into it: flushLive
    // leaves a held entry alone (sending it would end the recording).
    void holdLive(const QString& key) { live_.hold(key); }
    void releaseLive(const QString& key) { live_.release(key); }
    rt::Task<void> flushLive();

    // ---- warm-up ----
    rt::Task<void> warm(QSet<QString> rights, bool partsSeller) { return reads_.warm(std::move(rights), partsSeller); }

    // ---- temporary ids ----
    qint64 mapId(qint64 id) const override;
    QString mapPath(const QString& path) const;
    static bool tempIn(const QString& path) { return DeskQueue::tempIn(path); }

    // ---- cache ----
    static QString cacheKey(const QString& path, const DeskQuery& query) { return DeskCache::cacheKey(path, query); }
    static QString hashOf(const QString& key) { return DeskCache::hashOf(key); }
    static bool kept(const QString& path) { return DeskCache::kept(path); }
    // The offline index row of a stock item, or none.
    std::optional<rt::Json> itemSeen(qint64 id) const;
    static QString plain(const rt::Json& value) { return DeskIndex::plain(value); }

    // The local date, "YYYY-MM-DD".
    QString today() const;
    rt::Instant now() const { return core_.clock.now(); }
    const std::map<qint64, qint64>& idMap() const;

    // The per-scope key of a name ("desk.{place}.{name}", with the user's tag
    // after the place when the user is known); none without a chosen place.
    std::optional<QString> keyOf(const QString& name) const;
    std::optional<DeskScope> scopeNow() const { return core_.scopeNow(); }

    // What the overlay reads now (the provisional word, today, the id map,
    // the item lookup); it holds on to the loaded state, so it is used at once.
    DeskLook look() const;
    // Writes answered locally by the overlay of a read (for tests and the
    // local answers): the answer with every waiting write applied.
    std::optional<rt::Json> overlay(const QString& path, const DeskQuery& query, std::optional<rt::Json> answer) const;

private:
    DeskCore core_;
    DeskLive live_;
    DeskReplay replay_;
    DeskWrites writes_;
    DeskReads reads_;
};

}  // namespace mer
