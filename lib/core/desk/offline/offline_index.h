#pragma once
// The local index of one workshop's desk: the stock items, people and cars
// seen in server answers ("desk.{place}.idx.items", ".idx.people",
// ".idx.cars", at most 3,000 rows each), the offline search over it, and the
// filtered first page of other cached lists.
#include "lib/core/desk/offline/offline_cache.h"
#include "lib/core/desk/offline/offline_state.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace rt {
struct JsonRows;
}

namespace mer {

// The rows each entry of the index keeps at most (its newest).
inline constexpr std::size_t kDeskIndexRowsMax = 3000;

// The rows of a long answer that a merge into the index may keep, taken
// from its text (DeskIndex::rowsOf, on any thread) and put in by
// DeskIndex::indexRows.
struct DeskIndexRows {
    QString name;                 // the entry they go to ("idx.items", ...); empty: none
    QString kind;                 // of people: the kind their index rows get
    std::vector<rt::Json> rows;   // in the answer's order
};

class DeskIndex {
public:
    DeskIndex(KvStore& kv, DeskKeys keys);

    // Whether answers of the path (mapped) put rows into the index.
    static bool indexes(const QString& path);
    // Puts the rows of a server answer of a cached path into the index.
    rt::Task<void> index(QString path, DeskQuery query, rt::Json answer);
    // Whether answers of the path put the rows of their "data" into the
    // index (and not the answer itself as a row).
    static bool indexesRows(const QString& path);
    // How many rows the entry the path's rows go to holds.
    std::size_t storedRows(const QString& path) const;
    // Of an answer's rows (rt::readJsonRows of its "data" by "id", its
    // "kind" picked), those that a merge over an entry of at most `stored`
    // rows may keep, made into values; the rest are never read. Reads
    // nothing of the index: any thread may make them.
    static DeskIndexRows rowsOf(const QString& path, const DeskQuery& query, const rt::JsonRows& rows,
                                std::size_t stored);
    // Puts such rows into the index, as index() puts the answer's.
    rt::Task<void> indexRows(DeskIndexRows rows);
    // An answer from the index, or the cached first page of the list
    // filtered by the term, with its time; none without a term. `lastOk` is
    // the time of the index's answers (now when there was no success yet).
    // The caller keeps this index and `cache` alive meanwhile.
    rt::Task<std::optional<DeskCached>> search(DeskCache& cache, QString path, DeskQuery query, rt::Instant lastOk);
    // The index row of a stock item, or none.
    std::optional<rt::Json> itemSeen(qint64 id) const;

    // Folded for matching: lower case, Arabic-Indic digits as ASCII digits.
    static QString plain(const rt::Json& value);

    // The stored rows (an object by id, in its stored order) with the rows
    // made by `rowOf` from `sources` merged in, cut to the newest 3,000.
    static rt::Json mergeRows(const rt::Json& stored, const std::vector<const rt::Json*>& sources,
                              const std::function<rt::Json(const rt::Json&)>& rowOf);

private:
    // The rows made by `rowOf` from `sources` merged into the entry and stored.
    rt::Task<void> put(QString name, std::vector<const rt::Json*> sources, std::function<rt::Json(const rt::Json&)> rowOf);
    // The entry as stored, decoded once per stored text.
    const rt::Json& entry(const QString& name) const;

    struct Decoded {
        QString text;
        rt::Json value = rt::Json::object();
    };
    KvStore& kv_;
    DeskKeys keys_;
    mutable std::map<QString, Decoded> decoded_;
};

}  // namespace mer
