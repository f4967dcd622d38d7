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
#include "lib/core/service/desk_handoff.h"
#include "lib/core/desk/desk_records.h"
#include "lib/core/desk/offline_routes.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/run_context.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace mer {

class BlobStore;

// Query parameters of a desk read, by name.
using DeskQuery = std::map<QString, QString>;

// An answer of the cache or of the offline search, with its time.
struct DeskCached {
    rt::Instant at;
    rt::Json answer;
};

// Whose desk state is loaded: the workshop and the signed-in user.
struct DeskScope {
    qint64 place = 0;
    QString user;  // empty when the user is not known
    bool operator==(const DeskScope&) const = default;
};

class DeskSync final : public DeskHandoff {
public:
    // Talks to the server, never coming back into this layer.
    using SendFn = std::function<rt::Task<rt::Json>(QByteArray method, QString path, std::optional<rt::Json> body,
                                                    ApiHeaders headers, std::optional<ApiQuery> query,
                                                    std::optional<std::chrono::milliseconds> timeout)>;
    // The chosen workshop, or none.
    using PlaceFn = std::function<std::optional<qint64>()>;
    // The signed-in user's id (not a token); empty when unknown.
    using UserFn = std::function<QString()>;

    DeskSync(BlobStore& blobs, KvStore& kv, SendFn send, PlaceFn place, rt::Clock& clock, UserFn user = {});
    ~DeskSync() override;
    DeskSync(const DeskSync&) = delete;
    DeskSync& operator=(const DeskSync&) = delete;

    // ---- the handoff of the service client ----
    bool takes(const QString& path) const override;
    rt::Task<rt::Json> call(QByteArray method, QString path, std::optional<rt::Json> body,
                            std::optional<ApiQuery> query) override;
    rt::Task<rt::Json> callIn(RunContext run, QByteArray method, QString path, std::optional<rt::Json> body,
                              std::optional<ApiQuery> query) override;

    // ---- change notifier ----
    using ListenerId = std::uint64_t;
    ListenerId addListener(std::function<void()> fn);
    void removeListener(ListenerId id);

    // ---- views (after reloading the state of the chosen workshop) ----
    std::vector<DeskOut> items();
    int waiting();
    int refused();
    // Stored writes that were not valid desk writes (not one of the desk's
    // routes, a repeated id, no key) and were dropped when the queue was read.
    int droppedStored();
    std::vector<DeskSent> sent();
    int clashes();
    bool offline() const { return offline_; }
    std::optional<rt::Instant> lastOk() const { return lastOk_; }
    std::optional<rt::Instant> lastFail() const { return lastFail_; }
    bool failedLately() const;

    // The word behind names and numbers of things made offline.
    QString provisionalWord = QStringLiteral("مؤقت");

    // ---- replay and the user's actions on the queue ----
    rt::SharedFuture<void> flush();
    // Puts a refused write back in the queue with a fresh key and starts a
    // pass. A write that still waits keeps its key: nothing changes.
    rt::Task<void> retry(QString writeId);
    rt::Task<void> discard(QString writeId);
    rt::Task<void> seenNote(QString writeId);
    // Ends once the save in flight, and every round it took on, is written. A
    // process about to end waits for it, so the queue's last state is kept.
    rt::Task<void> settle();

    // ---- live-data rows ----
    // The entry key of a job's live-data session in the chosen workshop.
    QString liveKey(qint64 job, qint64 session);
    // The live screen holds the key while it still records into it: flushLive
    // leaves a held entry alone (sending it would end the recording).
    void holdLive(const QString& key);
    void releaseLive(const QString& key);
    rt::Task<void> flushLive();

    // ---- warm-up ----
    rt::Task<void> warm(QSet<QString> rights, bool partsSeller);

    // ---- temporary ids ----
    qint64 mapId(qint64 id) const;
    QString mapPath(const QString& path) const;
    static bool tempIn(const QString& path);

    // ---- cache ----
    static QString cacheKey(const QString& path, const DeskQuery& query);
    static QString hashOf(const QString& key);
    static bool kept(const QString& path);
    // The offline index row of a stock item, or none.
    std::optional<rt::Json> itemSeen(qint64 id) const;
    static QString plain(const rt::Json& value);

    // The local date, "YYYY-MM-DD".
    QString today() const;
    rt::Instant now() const { return clock_.now(); }
    const std::map<qint64, qint64>& idMap() const;

    // The per-scope key of a name ("desk.{place}.{name}", with the user's tag
    // after the place when the user is known); none without a chosen place.
    std::optional<QString> keyOf(const QString& name) const;
    std::optional<DeskScope> scopeNow() const;

    // Writes answered locally by the overlay of a read (for tests and the
    // local answers): the answer with every waiting write applied.
    std::optional<rt::Json> overlay(const QString& path, const DeskQuery& query, std::optional<rt::Json> answer) const;

private:
    struct State;
    using Outcome = std::variant<rt::Json, ApiException>;

    std::shared_ptr<State> ensure();
    bool current(const std::shared_ptr<State>& s) const;
    QString k(const DeskScope& scope, const QString& name) const;
    QString blobName(const DeskScope& scope, const QString& hash) const;
    rt::Task<void> save(std::shared_ptr<State> s);
    rt::SharedFuture<void> requestSave(std::shared_ptr<State> s);
    void saveSoon(const std::shared_ptr<State>& s);
    rt::Task<void> saveLoop(std::shared_ptr<State> s);
    rt::Task<void> dropEmptied(std::shared_ptr<State> s, std::vector<std::pair<QString, QString>> removes);
    KvEntries stateEntries(State& s) const;
    void stage(State& s, const QString& key, rt::Json answer);
    bool hasBlob(const State& s, const QString& entry) const;
    void notify();
    void ok();
    void fail();
    std::optional<rt::Instant> backoffUntil(const State& s, const QString& writeId) const;

    rt::Task<rt::Json> write(std::shared_ptr<State> s, RunContext run, QByteArray method, QString path,
                             std::optional<rt::Json> body);
    rt::Task<rt::Json> read(std::shared_ptr<State> s, RunContext run, QString path, std::optional<ApiQuery> query);
    rt::Task<std::optional<rt::Json>> local(std::shared_ptr<State> s, QString kind, QString path, rt::Json body);
    rt::Task<std::optional<rt::Json>> answerOf(std::shared_ptr<State> s, DeskOut write);
    rt::Task<void> flushLoop(std::shared_ptr<State> s);
    void through(State& s, const DeskOut& write, const rt::Json& answer);
    void throughStore(const std::shared_ptr<State>& s, const DeskOut& write, const rt::Json& answer);
    rt::Task<void> flushLiveIn(std::shared_ptr<State> s);

    rt::Json mapBody(const rt::Json& value, const std::string& key, const State& s) const;
    std::set<qint64> unmade(const State& s, const QString& path, const rt::Json& body) const;

    rt::Task<void> store(std::shared_ptr<State> s, QString key, rt::Json answer);
    rt::Task<std::optional<DeskCached>> cached(std::shared_ptr<State> s, QString key);
    rt::Task<void> index(std::shared_ptr<State> s, QString path, DeskQuery query, rt::Json answer);
    rt::Task<std::optional<DeskCached>> search(std::shared_ptr<State> s, QString path, DeskQuery query);
    std::optional<rt::Json> overlayIn(const State& s, const QString& path, const DeskQuery& query,
                                      std::optional<rt::Json> answer) const;

    rt::Task<std::optional<rt::Json>> warmRead(std::shared_ptr<State> s, QString path, std::optional<ApiQuery> query);

    BlobStore& blobs_;
    KvStore& kv_;
    SendFn send_;
    PlaceFn place_;
    UserFn user_;
    rt::Clock& clock_;

    std::shared_ptr<State> st_;
    std::map<QString, Outcome> pending_;
    std::map<QString, RunContext> callers_;
    bool offline_ = false;
    std::optional<rt::Instant> lastOk_;
    std::optional<rt::Instant> lastFail_;
    rt::SharedFuture<void> running_;
    QSet<QString> heldLive_;
    std::map<ListenerId, std::function<void()>> listeners_;
    ListenerId nextListener_ = 1;
    rt::Liveness live_;
    QObject turn_;  // context of work posted to the next turn of the event loop
};

}  // namespace mer
