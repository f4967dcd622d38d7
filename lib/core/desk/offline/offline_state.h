#pragma once
// The records of one workshop's desk (one place and one signed-in user): the
// queue of writes, the temporary-id map, the writes sent lately, the counter
// of temporary ids and the claims on queued writes that may be on the service
// already, with their stored form.
//
// Stored form, per scope ({s} is "desk.{place}." and the user's tag):
//   {s}out, {s}out.1, {s}out.2, ...  the queue, as JSON arrays of writes in
//       queue order, at most kChunk writes each after the first: a queue of
//       up to kChunk writes is the one array "out". A change writes only the
//       arrays it touches. An "out" of any length (the form before the queue
//       was split) is read too, and written split at the next save.
//   {s}ids, {s}ids.1, {s}ids.2, ...  temporary id -> server id, as JSON
//       objects: "ids.N" holds the temporary ids -1001 - (N-1)*kIdsChunk down
//       to -1000 - N*kIdsChunk, "ids" any other. A save writes only the
//       objects that changed. An "ids" holding any id (the form before the
//       map was split) is read too, and written split at the next save.
//   {s}sent  the writes sent lately           {s}temp  the counter of temporary ids
//   {s}tried the claims (ids)
#include "lib/core/desk/desk_records.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/json.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mer {

// Whose desk state is loaded: the workshop and the signed-in user.
struct DeskScope {
    qint64 place = 0;
    QString user;  // empty when the user is not known
    bool operator==(const DeskScope&) const = default;
};

// The names of a scope's entries: "desk.{place}." with the user's tag after
// the place when the user is known, then the name; blobs "desk-{place}-...".
class DeskKeys {
public:
    explicit DeskKeys(const DeskScope& scope);
    QString operator()(const QString& name) const { return prefix_ + name; }
    QString blob(const QString& hash) const { return blobPrefix_ + hash; }

private:
    QString prefix_;
    QString blobPrefix_;
};

class DeskQueue {
public:
    // Writes per stored array of the queue.
    static constexpr int kChunk = 32;
    // Temporary ids per stored object of the id map.
    static constexpr qint64 kIdsChunk = 256;
    // A write's place in the queue: a number that only grows.
    using Seq = quint64;
    explicit DeskQueue(DeskKeys keys);

    // Reads what is stored: writes only when `withWrites` (a known user).
    // True when the stored form must be written again (records refused on
    // reading, a queue in the unsplit form).
    bool load(const KvStore& kv, bool withWrites);
    // Stored writes refused on reading (not one of the desk's routes, a
    // repeated id, no key).
    int dropped() const { return dropped_; }

    // ---- the outbox, in queue order ----
    const DeskQueuedWrite& at(Seq seq) const { return slotAt(seq).w; }
    const DeskQueuedWrite* find(const QString& id) const;
    std::optional<Seq> seqOf(const QString& id) const;
    template <typename F>
    void forEach(F fn) const {
        for (const auto& [seq, slot] : outbox_) fn(seq, slot.w);
    }
    // The writes in state "wait", in queue order.
    const std::set<Seq>& waitingSeqs() const { return waiting_; }
    std::size_t size() const { return outbox_.size(); }
    int waiting() const { return int(waiting_.size()); }
    int refused() const { return int(outbox_.size() - waiting_.size()); }

    Seq push(DeskQueuedWrite w);
    // A change of the write that its stored text shows: its array is written
    // again by the next save. Its state changes only through setState.
    DeskQueuedWrite& edit(Seq seq);
    void setState(Seq seq, const QString& state);
    // A change its stored text does not show (the "offline" flag, which is
    // stored as it reads back): nothing to save.
    DeskQueuedWrite& editNotStored(Seq seq) { return slotAt(seq).w; }
    bool remove(const QString& id);

    // The writes holding a temporary id, in queue order.
    std::vector<Seq> withTemp(qint64 temp) const;
    // A waiting write other than a "job.line" holds this temporary id.
    bool makes(qint64 temp) const;
    // The writes whose body carried "seen" when they were queued (no change
    // of a queued write adds or drops it).
    const std::set<Seq>& withSeen() const { return withSeen_; }
    // By kind, and by the id in the third piece of the path as written.
    const std::set<Seq>* ofKind(const QString& kind) const;
    const std::set<Seq>* aimingAt(qint64 id) const;

    // ---- temporary ids ----
    const std::map<qint64, qint64>& idMap() const { return idMap_; }
    void setServerId(qint64 temp, qint64 id);
    // The temporary ids that map to a server id.
    std::vector<qint64> tempsOf(qint64 serverId) const;
    qint64 mapId(qint64 id) const;
    QString mapPath(const QString& path) const { return mapPathWith(path, idMap_); }
    // A path with the temporary ids of `ids` given their server ids.
    static QString mapPathWith(const QString& path, const std::map<qint64, qint64>& ids);
    rt::Json mapBody(const rt::Json& value, const std::string& key = {}) const;
    // The temporary ids a path and body refer to that have no server id yet.
    std::set<qint64> unmade(const QString& path, const rt::Json& body) const;
    // The same for the queued write `seq`, and its body as sent now; a body
    // that refers to no temporary id is not walked again (what a body holds
    // is remembered until the write is changed here).
    std::set<qint64> unmadeAt(Seq seq) const;
    rt::Json mappedBodyAt(Seq seq) const;
    static bool tempIn(const QString& path);
    // The next temporary id of this scope.
    qint64 nextTemp() { return --tempCounter_; }

    // ---- writes sent lately, newest first ----
    template <typename F>
    void forEachSent(F fn) const {
        for (const auto& e : sent_) fn(e.r);
    }
    void addSent(DeskSent r);
    void markSeen(const QString& id);

    // ---- a write on its way ----
    // The write `seq` is being sent. A change of it made here meanwhile (edit)
    // keeps its body as sent apart first, and so does its leaving the queue:
    // the record of the send holds what the server got, and a write sent
    // unchanged is not copied for it.
    void sending(Seq seq) { onWay_.try_emplace(seq); }
    // Its send was done: the body it was sent with, the one kept apart or
    // else its own, moved out (the write is about to leave the queue).
    rt::Json takeSentBody(Seq seq);
    // Its send ended otherwise: what was kept apart for it goes.
    void sendEnded(Seq seq) { onWay_.erase(seq); }

    // ---- claims ----
    // A write that may be on the service: a send of it went out (or is about
    // to) and no answer said it was not applied. A queued write is changed
    // here only while it holds no claim.
    bool claimed(const QString& id) const { return claims_.contains(id); }
    // The ids of the claimed writes in the queue.
    const QSet<QString>& claims() const { return claims_; }
    void claim(const QString& id);
    void release(const QString& id);

    // ---- saving ----
    // Entries for everything changed since the last take, in the order the
    // store writes them. The arrays emptied are written empty; the keys of
    // those that may go are added to `emptied`.
    KvEntries takeAll(std::vector<QString>& emptied);
    // The claims alone, when they differ from what was taken last. A write
    // that left the queue keeps its claim here until its array is taken.
    KvEntries takeClaims();
    bool dirty() const;
    bool claimsDirty() const;
    // A save failed: the next take writes everything again.
    void allDirty();
    // The stored array `key` holds no write and none is about to be written
    // there: it may be removed.
    bool unused(const QString& key) const;

private:
    struct Slot {
        DeskQueuedWrite w;
        QString text;  // its stored JSON text; empty while it must be made again
        qint64 chunk = 0;
        std::optional<qint64> target;
        // Whether the body refers to a temporary id; unknown until asked.
        mutable std::optional<bool> bodyTemps;
    };
    struct SentSlot {
        DeskSent r;
        QString text;
    };

    // The slot of `seq` (std::out_of_range when there is none), looked for
    // at the queue's ends first: the replay sends the oldest write, and most
    // lookups are of it.
    Slot& slotAt(Seq seq);
    const Slot& slotAt(Seq seq) const { return const_cast<DeskQueue*>(this)->slotAt(seq); }
    QString chunkKey(qint64 chunk) const;
    static qint64 idsChunkOf(qint64 temp);
    QString idsKey(qint64 chunk) const;
    QString idsText(qint64 chunk) const;
    Seq insert(DeskQueuedWrite w, qint64 chunk);
    void markChunk(Seq seq);
    void rechunk();
    QString claimsText(bool withGone) const;
    bool bodyHasTemps(const Slot& slot) const;

    DeskKeys key_;
    std::map<Seq, Slot> outbox_;
    Seq nextSeq_ = 0;
    QHash<QString, Seq> byId_;
    std::set<Seq> waiting_;
    std::map<qint64, std::set<Seq>> byTemp_;
    std::map<qint64, std::set<Seq>> byTarget_;
    QHash<QString, std::set<Seq>> byKind_;
    std::set<Seq> withSeen_;
    std::map<qint64, std::set<Seq>> chunks_;
    std::set<qint64> dirtyChunks_;

    std::map<qint64, qint64> idMap_;
    std::multimap<qint64, qint64> idsBack_;  // server id -> temporary ids
    std::set<qint64> dirtyIds_;              // the objects of the map to write again

    std::deque<SentSlot> sent_;
    bool sentDirty_ = false;

    qint64 tempCounter_ = -1000;
    std::optional<qint64> savedTemp_;

    // The writes on their way, with the body each was sent with once a change
    // here or its leaving the queue set it apart.
    std::map<Seq, std::optional<rt::Json>> onWay_;

    QSet<QString> claims_;
    QSet<QString> gone_;  // claimed writes that left the queue since the last takeAll
    // The claims changed since they were last taken (a claim made or let go).
    bool claimsChanged_ = false;

    int dropped_ = 0;
};

}  // namespace mer
