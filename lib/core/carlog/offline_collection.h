#pragma once
// One vehicle collection kept offline first: the entries of every vehicle in
// memory and under one key each, the queues of uploads and deletes, the
// refused entries, and the sync that sends the queues and takes the
// service's side. A store is an OfflineCollection over its entry type and a
// policy that says only what is its own:
//   using Extra                      its own per-vehicle state (NoExtra when none)
//   kKeyPrefix, kCollection, kWhat   the storage key's prefix, the service's
//                                    collection, what an entry is called
//   kStored                          its stored members in order, each with its role
//   kTombstones                      a delete leaves the entry marked deleted
//                                    until the service confirms (`deletedAt`, `rev`)
//   kPaged                           the sync pulls pages from a cursor; else it
//                                    takes the service's whole list
//   kPutsFirst                       uploads before deletes
//   kSaveCancelsDelete               a save takes the id out of the delete queue
//   kDeleteKeepsRefusal              a delete leaves the refused mark, which
//                                    counts for nothing without its entry;
//                                    else it clears it
//   read(json) -> optional<Entry>, write(entry) -> json     the stored form
//   puts(client, vehicleId, state*), deletes(...)           the send rules (sync_queue.h)
//   page(client, vehicleId, cursor), pageItems(page)        paged: the pull
//   listItem(json) -> optional<pair<id, Entry>>             listed: an item of the list
// and every hook of CollectionPolicy below, each either a function or
// `static constexpr NoHook name{}` for a store that has no such step:
//   before(a, b)                     the order of entries() (NoHook: stored order)
//   tombstone(entry, at)             the entry marked deleted (stores with tombstones)
//   onSave(state, entry), onRemove(state, id), afterFetch(state)
//   readExtra(name, json, extra), writeExtra(name, extra) -> json
//                                    the Stored::extra members (stores with some)
// Every hook is named by every policy, so a misspelt one leaves the right
// name missing and the collection refuses the policy at compile time.
// The definitions are in offline_collection_impl.h, which only the store's
// own source includes, where the collection is instantiated once.
#include "lib/core/carlog/sync_queue.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

// What a member of a stored state holds.
enum class Stored { entries, cursor, puts, deletes, refused, extra };
struct StoredMember {
    const char* name;
    Stored role;
};

// The per-vehicle state of a policy that keeps nothing of its own.
struct NoExtra {};

// A reader asked a store about a vehicle whose kept state is not read yet:
// it is read only on a worker thread (whenLoaded), never on the caller's.
class StoreNotRead : public std::logic_error {
public:
    StoreNotRead(const char* what, const QString& vehicleId);
};

// Raises std::logic_error on the program's main thread (the window's): a
// whole store is taken in on a worker only.
void refuseOnMainThread(const char* what);

// The stored text of a state's entries in pieces of consecutive entries in
// stored order (tombstones included), each the entries' JSON texts joined by
// commas, in UTF-8: a write makes again only the pieces in which an entry
// changed, came or went, and joins the rest as they are. A read keeps each
// entry's text as the stored text holds it, written again only once the
// entry changes: an entry reads the same from either.
struct StoredPieces {
    struct Piece {
        quint64 from = 0;  // the lowest rank it holds: it holds every rank below the next piece's
        std::shared_ptr<const std::string> text;
    };
    std::vector<Piece> pieces;  // by rank; the last one takes the entries that come
    std::optional<quint64> of;  // the version of the entries they were made from
};

// One vehicle's state of a collection.
template <class Entry, class Extra>
struct CollectionState {
    OrderedMap<Entry> entries;  // tombstones included, where the store keeps them
    qint64 cursor = 0;          // paged stores
    IdQueue puts;
    IdQueue deletes;
    IdQueue refused;
    Extra extra;
    EditCounter edits;
    quint64 changes = 0;  // moves with every change a sync makes
    // The live entries in the store's order, made anew when `entries` changed:
    // a list handed out stays as it was while readers hold it.
    std::shared_ptr<const std::vector<Entry>> view;
    std::optional<quint64> viewOf;  // the version of `entries` the view was made from
    StoredPieces stored;             // the entries' stored text, kept for the next write
};

// The value of a hook a policy does without.
struct NoHook {};
template <class Hook>
inline constexpr bool kNoHook = std::same_as<std::remove_cvref_t<Hook>, NoHook>;

template <class Policy>
constexpr bool storesExtra() {
    return std::ranges::any_of(Policy::kStored, [](const StoredMember& m) { return m.role == Stored::extra; });
}

// What a storage policy of an OfflineCollection over Entry holds: its
// settings and every hook, each one a function of its shape or NoHook. A
// name the collection does not call (a misspelt hook) goes unseen, but the
// hook it was meant to be is then missing and the policy is refused.
template <class P, class Entry>
concept CollectionPolicy =
    requires(const rt::Json& json, const Entry& entry) {
        typename P::Extra;
        { P::kKeyPrefix } -> std::convertible_to<const char*>;
        { P::kCollection } -> std::convertible_to<const char*>;
        { P::kWhat } -> std::convertible_to<const char*>;
        { P::kStored[0] } -> std::convertible_to<StoredMember>;
        { P::kTombstones } -> std::same_as<const bool&>;
        { P::kPaged } -> std::same_as<const bool&>;
        { P::kPutsFirst } -> std::same_as<const bool&>;
        { P::kSaveCancelsDelete } -> std::same_as<const bool&>;
        { P::kDeleteKeepsRefusal } -> std::same_as<const bool&>;
        { P::read(json) } -> std::same_as<std::optional<Entry>>;
        { P::write(entry) } -> std::same_as<rt::Json>;
    } &&
    (kNoHook<decltype(P::before)> ||
     requires(const Entry& a) { { P::before(a, a) } -> std::same_as<bool>; }) &&
    (P::kTombstones ? requires(const Entry& e, rt::Instant at) { { P::tombstone(e, at) } -> std::same_as<Entry>; }
                    : kNoHook<decltype(P::tombstone)>) &&
    (kNoHook<decltype(P::onSave)> ||
     requires(CollectionState<Entry, typename P::Extra>& s, Entry& e) { P::onSave(s, e); }) &&
    (kNoHook<decltype(P::onRemove)> ||
     requires(CollectionState<Entry, typename P::Extra>& s, const QString& id) { P::onRemove(s, id); }) &&
    (kNoHook<decltype(P::afterFetch)> ||
     requires(CollectionState<Entry, typename P::Extra>& s) { P::afterFetch(s); }) &&
    (storesExtra<P>()
         ? requires(const char* name, const rt::Json& value, typename P::Extra& extra) {
               P::readExtra(name, value, extra);
               { P::writeExtra(name, std::as_const(extra)) } -> std::same_as<rt::Json>;
           }
         : kNoHook<decltype(P::readExtra)> && kNoHook<decltype(P::writeExtra)>);

template <class Entry, class Policy>
class OfflineCollection {
    static_assert(CollectionPolicy<Policy, Entry>,
                  "a storage policy names every hook of CollectionPolicy (NoHook where it has none), spelt as there");

public:
    using State = CollectionState<Entry, typename Policy::Extra>;

    explicit OfflineCollection(KvStore& kv) : kv_(kv) {}
    OfflineCollection(const OfflineCollection&) = delete;
    OfflineCollection& operator=(const OfflineCollection&) = delete;

    // Whether the vehicle's state is in memory and no read of it is under
    // way (a vehicle with nothing kept is, at once). The readers below answer
    // from memory only: before the state is in they raise StoreNotRead, so
    // a caller awaits whenLoaded first, and a screen shows it is loading.
    bool loaded(const QString& vehicleId);
    // Reads the vehicle's stored state on a worker thread, the only way it is
    // read; completes at once when it is loaded, and joins a read under way.
    // The writers and the sync wait for it (starting it when need be) and
    // then apply on top of what it read, in the order they were issued. A
    // read that fails leaves the vehicle unread and fails its waiters.
    rt::Task<void> whenLoaded(QString vehicleId);

    // The live entries in the store's order (a new list).
    std::vector<Entry> entries(const QString& vehicleId) { return live(vehicleId); }
    // The same list without a copy: valid until the collection next changes.
    const std::vector<Entry>& live(const QString& vehicleId) { return *snapshot(vehicleId); }
    // The same list, shared: it never changes, and a change of the entries
    // makes a new one, so a reader holds it as long as it likes without a
    // copy. The same pointer while the entries stand still.
    std::shared_ptr<const std::vector<Entry>> snapshot(const QString& vehicleId);
    // Moves with every change of the vehicle's entries (not of its queues):
    // a figure drawn from live() is kept while it stands still.
    quint64 version(const QString& vehicleId);
    // None for an unknown id or a tombstone.
    std::optional<Entry> byId(const QString& vehicleId, const QString& id);
    // Queued for upload.
    bool isPending(const QString& vehicleId, const QString& id);
    // Refused by the service and kept on the device until saved again.
    bool isRefused(const QString& vehicleId, const QString& id);
    // Queued uploads plus queued deletes.
    qsizetype pendingCount(const QString& vehicleId);
    qsizetype refusedCount(const QString& vehicleId);
    // The refused ids still on the device, in the order they were refused.
    QStringList refusedIds(const QString& vehicleId);

    // Stores the entry under its id in its vehicle's state, clears a refusal
    // of it and queues it for upload (an id already queued keeps its place).
    // Raises std::invalid_argument, storing nothing, for an id that cannot be
    // sent ("", "." or "..").
    rt::Task<void> save(Entry entry);
    // The same for each entry in order, one write at the end, except that a
    // refusal stays: a refused entry among them is queued for upload and
    // still counted refused (an import does not settle what the service
    // refused; saving the entry on its own does).
    rt::Task<void> saveAll(QString vehicleId, std::vector<Entry> list);
    // Stores without tombstones: gone at once, the service's delete queued
    // (also for an entry that never reached it: a 404 counts as done).
    rt::Task<void> remove(QString vehicleId, QString id)
        requires(!Policy::kTombstones);
    rt::Task<void> removeAll(QString vehicleId, QStringList ids)
        requires(!Policy::kTombstones);
    // Stores with tombstones: an entry that never reached the service (queued
    // or refused, no revision, no upload out) is gone; any other is marked
    // deleted at `at` and its delete queued. An unknown id changes nothing.
    rt::Task<void> remove(QString vehicleId, QString id, rt::Instant at)
        requires Policy::kTombstones;

    rt::Task<void> sync(ApiClient& client, QString vehicleId);
    qint64 cursor(const QString& vehicleId)
        requires Policy::kPaged;
    rt::Task<void> resetCursor(QString vehicleId)
        requires Policy::kPaged;
    // Forgets the vehicle's state and removes its key; nothing is sent.
    rt::Task<void> drop(QString vehicleId);

    static QString keyOf(const QString& vehicleId) { return QString::fromLatin1(Policy::kKeyPrefix) + vehicleId; }
    // Moves with every change written or dropped.
    quint64 revision() const { return revision_; }

protected:
    // The vehicle's state in memory; raises StoreNotRead before it is read.
    std::shared_ptr<State> stateOf(const QString& vehicleId);
    // Writes the vehicle's whole state.
    rt::Task<void> persist(QString vehicleId, std::shared_ptr<State> s);
    // The vehicle's whole stored state as a JSON value: what the text a
    // write stores reads as, member for member, once every entry kept as
    // read was in the form this program writes.
    rt::Json storedForm(const State& s) const;
    // Awaits the vehicle's state, read on a worker when it is not in memory
    // (a writer, before it touches the state). Once the collection is gone
    // meanwhile, the writer is not resumed.
    rt::Task<void> afterReading(QString vehicleId);

private:
    // A read of a vehicle's stored state under way on a worker thread.
    struct Reading {
        quint64 ticket = 0;
        rt::SharedFuture<void> done;
    };
    // The state kept in `text` (none, or not JSON: an empty state), with the
    // pieces of its stored text made from the entries' texts as read.
    static std::shared_ptr<State> decode(const std::optional<QString>& text);
    // Makes the list of live entries that snapshot() hands out.
    static void makeView(State& s);
    // A write of more entries than this leaves the view to be sorted anew.
    static constexpr std::size_t kPatchedAtMost = 32;
    // What the view needs of an entry about to change, taken before it does.
    struct Change {
        bool current = false;          // the view was in step with the entries
        std::optional<Entry> shownWas;  // the entry as the view shows it (none: not shown)
        std::optional<quint64> rankWas;
    };
    static Change changing(const State& s, const QString& id);
    // Brings a view that was in step before one entry changed in step again:
    // the entry leaves its place and takes its sorted place, the rest stay.
    // A view that readers hold is copied first, so theirs stays as it was.
    static void patchView(State& s, const QString& id, const Change& change);
    // Whether an entry is shown in the view (a tombstone is not).
    static bool shown(const Entry& e);
    rt::Task<void> readOnWorker(QString vehicleId, quint64 ticket);
    // Whether the member is in the stored form: an extra one only with a
    // policy that writes its extra state.
    static constexpr bool written(const StoredMember& m) {
        return m.role != Stored::extra || !kNoHook<decltype(Policy::writeExtra)>;
    }
    // The stored value of a member other than the entries.
    static rt::Json memberValue(const State& s, const StoredMember& m);
    // Entries per piece of the stored text.
    static constexpr std::size_t kPieceEntries = 128;
    // Brings the pieces of the stored text in step with the entries: only
    // the pieces whose entries changed are made again, or all of them when
    // the entries were replaced or changed past the record of their changes.
    // Raises rt::JsonError for an entry JSON cannot carry, the pieces kept
    // as they were.
    static void updatePieces(State& s);
    // The entries from rank `from` up to `to` in pieces of kPieceEntries,
    // each entry the text `kept` holds at its rank (as read), or encoded
    // where it holds none.
    static void makePieces(const State& s, quint64 from, quint64 to, std::vector<StoredPieces::Piece>& out,
                           const std::vector<std::string_view>& kept = {});
    // The name of the member that holds the entries.
    static constexpr std::string_view entriesName() {
        for (const StoredMember& m : Policy::kStored)
            if (m.role == Stored::entries) return m.name;
        return {};
    }
    // The text of the whole state, as rt::dumpJsonText(storedForm(s)) makes
    // it (each entry kept as read in its own form), from pieces in step with
    // the entries.
    static QString storedText(const State& s);
    void put(State& s, Entry entry, bool clearsRefusal, bool patch);
    void hardRemove(State& s, const QString& id, bool patch);
    rt::Task<void> passes(ApiClient& client, QString vehicleId, std::shared_ptr<State> s, rt::LiveToken alive);
    rt::Task<void> takeList(ApiClient& client, QString vehicleId, std::shared_ptr<State> s, quint64 mark,
                            rt::LiveToken alive)
        requires(!Policy::kPaged);

    KvStore& kv_;
    VehicleStates<State> states_;
    std::map<QString, Reading> reading_;
    quint64 tickets_ = 0;
    quint64 revision_ = 0;
    rt::Liveness live_;
};

}  // namespace mer
