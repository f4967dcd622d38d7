#pragma once
// The answer cache of one workshop's desk: answers of desk reads kept per
// scope, in the key-value store ("desk.{place}.c.{hash}"; an answer over
// 48,000 characters in a blob the entry names, "desk-{place}-{hash}" or
// "desk-{place}-{hash}-1": each save of it writes the one the stored entry
// does not read, so a kill before that save commits leaves the entry with
// its own answer; the other is cleared once the save has committed; an entry
// of the earlier form, naming none, reads the first), with the cache index
// ("desk.{place}.cidx", at most 400 entries, cut to 380) and a memory cache
// of the 60 answers stored last, of which the long ones kept as their text
// take at most 64 MiB once written (a longer one is read from its blob
// again when asked for). What is stored waits here until the desk's
// next save writes it with the queue, in one transaction: an answer is kept
// as it came (shared with the memory cache, never copied) and written out as
// text only when that save takes it, so a page answered again before the
// save is written once.
#include "lib/core/desk/offline/offline_state.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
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

// The cache index: entry name -> time of its last store, kept in the
// order the names were first put (its stored order), and by time for
// letting the oldest go.
class DeskCacheIndex {
public:
    DeskCacheIndex() = default;
    // Its order points into its names: moved, never copied.
    DeskCacheIndex(const DeskCacheIndex&) = delete;
    DeskCacheIndex& operator=(const DeskCacheIndex&) = delete;
    DeskCacheIndex(DeskCacheIndex&&) = default;
    DeskCacheIndex& operator=(DeskCacheIndex&&) = default;
    void load(const rt::Json& stored);
    void put(const std::string& name, const std::string& when);
    std::size_t size() const { return byName_.size(); }
    bool contains(const std::string& name) const { return byName_.count(name) > 0; }
    // Lets the oldest go (by time, the first put first among equal
    // times) until `keep` remain; their names.
    std::vector<std::string> cut(std::size_t keep);
    QString text() const;

private:
    struct Entry {
        std::string when;
        quint64 order = 0;
        bool plain = true;  // its name and time are written as they are
    };
    using Named = std::unordered_map<std::string, Entry>;
    Named byName_;
    // (time, order): the order names the entry (byOrder_). Times are mostly
    // put in their order, so a new one goes in at the end.
    std::set<std::pair<std::string, quint64>> byTime_;
    // The entries in their stored order; an element of byName_ keeps its
    // place in memory while it is in the map.
    std::map<quint64, const Named::value_type*> byOrder_;
    quint64 next_ = 0;
};

class DeskCache {
public:
    DeskCache(KvStore& kv, BlobStore& blobs, rt::Clock& clock, DeskKeys keys);

    // The path alone, or "path?a=1&b=2" with the names in ascending order.
    static QString cacheKey(const QString& path, const DeskQuery& query);
    // SHA-1 of the key, 24 hexadecimal digits.
    static QString hashOf(const QString& key);
    // Answers of the path are cached and indexed.
    static bool kept(const QString& path);

    // What an answer is stored as, made from its text: the end of the entry
    // after its time (`,"j":answer}`) for one that fits the key-value store,
    // else the blob's bytes (the entry then only marks it). Reads nothing of
    // the cache: any thread may make it.
    struct Stored {
        bool inline_ = true;
        QString tail;
        QByteArray blob;
    };
    static Stored storedOf(const rt::Json& answer);
    // The same made from the answer's own text as it came (sound JSON whose
    // root is an object): kept as it is, not written out again.
    static Stored storedOfText(QByteArray text);

    // Keeps an answer under the key, now; written by the next save.
    void stage(const QString& key, rt::Json answer);
    // The same as of now, done at the next call of this cache (the save's
    // take at the latest), before whatever that call does: a replay keeps
    // the answer of every write it sends, and kept together between its
    // saves they cost less than one by one between its requests.
    void stageSoon(const QString& key, rt::Json answer);
    // For an answer whose stored form is made elsewhere (a worker) meanwhile:
    // the turn it came in, taken when it came. An answer of the same key that
    // comes later (staged, or taken a turn of its own) makes this one stale.
    quint64 arrive(const QString& key);
    // Keeps the answer of turn `turn`, with its stored form, as of `at` (when
    // it came), unless a later one of its key was kept or is awaited; whether
    // it was kept. Without `answer`, the memory cache keeps the blob's text
    // (the stored form must then be a blob) and reads it again when asked.
    bool stage(const QString& key, quint64 turn, Stored stored, std::optional<rt::Json> answer, rt::Instant at);
    // The answer under the key, from memory, the entries waiting to be
    // written or the stores. The caller keeps this cache alive meanwhile.
    rt::Task<std::optional<DeskCached>> cached(QString key);

    // ---- for the save ----
    bool dirty() const;
    // Takes what waits to be written: entries (the cache index last), the
    // blobs to write before them, the entries the index let go (key, blob),
    // and the blobs to clear once the entries are committed (those the
    // entries stored before read, which the new ones no longer read).
    void take(KvEntries& entries, std::vector<std::pair<QString, QByteArray>>& blobs,
              std::vector<std::pair<QString, QString>>& removes, std::vector<QString>& cleared);
    // A save failed: the cache index is written again with the next one.
    void indexDirty() { cidxDirty_ = true; }
    // The entries the last take() gave are committed: their answers are
    // read from the stores from now on, and the memory cache lets go of the
    // long texts past its share.
    void written();
    // An entry (and so its blobs) is about to be written again.
    bool pending(const QString& key);

private:
    // Keeps the answers staged soon, in their order.
    void keepSoon();
    // The blobs an entry's answer may lie in: the first (the one entries of
    // the earlier form read) or the second.
    QString blobName(const QString& hash, bool second) const;
    // The blob a read entry says its answer lies in; none for an entry that
    // holds its answer, or names a blob that is not one of its own.
    std::optional<QString> blobIn(const QString& hash, const rt::Json& entry) const;
    // The blob the stored entry of the hash reads.
    std::optional<QString> storedBlob(const QString& hash) const;
    // Keeps an answer in memory and in the cache index; `stored` is its
    // stored form when made already, else it is made when the save takes it.
    void keep(const QString& key, std::optional<Stored> stored, std::optional<rt::Json> answer, rt::Instant at);
    // The entry's stored value for an answer's stored form, taken by a save:
    // a blob's bytes go to the blobs to write, the blob the stored entry
    // read to the blobs to clear after the commit. `known`: the index named
    // the entry already (else nothing is stored under it, and no blob of it
    // is left to clear: only a long answer then looks).
    QString entryValue(const QString& hash, const QString& when, Stored stored, bool known,
                       std::vector<std::pair<QString, QByteArray>>& blobs, std::vector<QString>& cleared) const;
    // Text of an answer read as JSON, on a worker when long.
    static rt::Task<std::optional<rt::Json>> readText(QByteArray text);

    KvStore& kv_;
    BlobStore& blobs_;
    rt::Clock& clock_;
    DeskKeys keys_;
    // The answers stored last, shared with a worker that copies one out; a
    // long one as the text of its blob instead. Looked for by the key's hash
    // first: a replay keeps an answer for every write it sends.
    struct Kept {
        QString key;
        std::size_t hash = 0;
        rt::Instant at;
        std::shared_ptr<const rt::Json> answer;
        QByteArray text;
    };
    std::deque<Kept> memory_;
    std::deque<Kept>::iterator inMemory(const QString& key, std::size_t hash);
    struct Soon {
        QString key;
        rt::Json answer;
        rt::Instant at;
    };
    std::vector<Soon> soon_;
    // The turns awaited, by key; the last turn given.
    std::map<QString, quint64> arriving_;
    quint64 turns_ = 0;
    std::optional<DeskCacheIndex> cidx_;
    bool cidxDirty_ = false;
    // The whole second of the last time written, and its text.
    qint64 second_ = 0;
    QString secondText_;
    // The name of the entry of an answer by its hash, and the hash of an
    // entry by its name (none for a name that is not an entry's).
    QString entryOf(const QString& hash) const { return entryPrefix_ + hash; }
    std::optional<QString> hashOfEntry(const QString& entry) const;
    QString entryPrefix_;
    // What the next save writes, by the hash of the entry: stored forms made
    // already, and answers whose stored form the save makes. Which blob a
    // long one goes to is chosen by the save that takes it.
    struct Made {
        QString when;
        rt::Instant at;
        Stored stored;
        bool known = true;  // the index named the entry before this answer
    };
    struct Unwritten {
        QString when;
        rt::Instant at;
        std::shared_ptr<const rt::Json> answer;
        bool known = true;
    };
    QHash<QString, Made> entries_;
    QHash<QString, Unwritten> unwritten_;
    // What a save took and has not committed yet, read from here meanwhile.
    QHash<QString, Made> taken_;
    // An answer read from its stored form, with its time.
    static rt::Task<std::optional<DeskCached>> readStored(rt::Instant at, Stored stored);
    // Lets go of the oldest long texts of the memory cache past its share,
    // of answers written already.
    void trimMemory();
    QHash<QString, QString> removes_;  // hash -> the entry's blob, or empty
};

}  // namespace mer
