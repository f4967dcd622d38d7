/*
 * Keeps rows of desk answers in three stored entries, for items, people and cars, and answers
 * searches from them. index takes a whole answer, while rowsOf and indexRows split the same work
 * so that only rows a merge may keep are parsed; both ways end in put, which merges by id, writes
 * the entry and refreshes its decoded copy. Reads go through entry, whose decoded copies serve
 * merging, lookups and searching alike. Picker and purchase searches read those entries; a search
 * on another path filters the cached answer of the same query without its term and page.
 */
#include "lib/core/desk/offline/offline_index.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/latin_digits.h"
#include "lib/core/desk/desk_records.h"
#include "lib/core/desk/offline/offline_util.h"

#include "runtime/json_members.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mer {

namespace desk_index_impl {

constexpr std::size_t kRowsMax = kDeskIndexRowsMax;
// The most matches one search gives back; kPeopleFound bounds the cars found as well.
constexpr std::size_t kItemsFound = 20;
constexpr std::size_t kPeopleFound = 12;

// A field the row lacks is left out rather than set to null, so that merging a shorter answer does
// not wipe what a fuller one stored.
rt::Json reduce(const rt::Json& row, std::initializer_list<const char*> fields) {
    rt::Json out = rt::Json::object();
    for (const char* f : fields)
        if (row.contains(f)) out[f] = row[f];
    return out;
}

const std::initializer_list<const char*>& itemFields() {
    static const std::initializer_list<const char*> f = {"id",  "kind",     "name",  "brand",     "place",
                                                         "qty", "currency", "price", "wholesale", "cost",
                                                         "barcode", "sku",  "fits"};
    return f;
}

// Expects a term that has been through plain() already, since only the value is folded here. An
// empty term would match every row; search turns it away first.
bool hasTerm(const rt::Json& row, const char* field, const QString& term) {
    const QString value = DeskIndex::plain(jField(row, field));
    if (value.contains(term)) return true;
    // A shortcut: a term this short cannot hold the run of four digits asked for below.
    if (term.size() <= 3) return false;
    auto digits = [](const QString& t) {
        QString d;
        for (QChar c : t)
            if (c >= u'0' && c <= u'9') d += c;
        return d;
    };
    // Longest unbroken run of digits in the term. With four or more, punctuation and spacing stop
    // mattering: "555-0142" has a run of 4, becomes "5550142", and so finds "+1 (555) 01 42",
    // whose digits are "15550142". "555-014" has runs of 3 only and must match as typed.
    int run = 0;
    int best = 0;
    for (QChar c : term) {
        run = (c >= u'0' && c <= u'9') ? run + 1 : 0;
        best = std::max(best, run);
    }
    if (best < 4) return false;
    return digits(value).contains(digits(term));
}

// "/shop/items/{digits}": one stock item's page.
bool oneItem(const QString& path) {
    // The bare head and anything but digits after it are refused: "/shop/items/42" passes,
    // "/shop/items/42/edit" and "/shop/items/count" do not. The latter is taken by itemsList
    // instead.
    static const QString head = QStringLiteral("/shop/items/");
    if (!path.startsWith(head) || path.size() == head.size()) return false;
    for (qsizetype i = head.size(); i < path.size(); ++i)
        if (path[i] < u'0' || path[i] > u'9') return false;
    return true;
}

// The lists of stock items whose rows the index keeps.
bool itemsList(const QString& path) {
    return path == u"/shop/items" || path == u"/shop/pick/items" || path == u"/shop/purchases/items" ||
           path == u"/shop/items/count";
}

// The entry the rows of a list's answers go to, for the lists the index
// keeps the rows of.
std::optional<QString> rowsEntry(const QString& path) {
    if (itemsList(path)) return QStringLiteral("idx.items");
    if (path == u"/shop/pick/contacts" || path == u"/shop/contacts" || path == u"/shop/purchases/suppliers")
        return QStringLiteral("idx.people");
    if (path == u"/shop/pick/cars") return QStringLiteral("idx.cars");
    return std::nullopt;
}

// The kind the people of an answer are kept as: suppliers, the kind asked
// for, the answer's own, else customers.
QString peopleKind(const QString& path, const DeskQuery& query, const rt::Json& answerKind) {
    // The path wins over the query, and the query over the answer: a contacts list asked for with
    // kind=supplier keeps its people as suppliers whatever kind the answer names.
    if (path == u"/shop/purchases/suppliers") return QStringLiteral("supplier");
    if (const auto it = query.find(QStringLiteral("kind")); it != query.end()) return it->second;
    if (const auto k = jText(answerKind)) return *k;
    return QStringLiteral("customer");
}

// How a row of an answer becomes the entry's row.
std::function<rt::Json(const rt::Json&)> rowMaker(const QString& name, const QString& kind) {
    if (name == u"idx.items") return [](const rt::Json& r) { return reduce(r, itemFields()); };
    if (name == u"idx.people")
        return [kind = rt::fromQString(kind)](const rt::Json& r) {
            rt::Json p = rt::Json::object();
            p["id"] = jField(r, "id");
            p["name"] = jField(r, "name");
            p["phone"] = jField(r, "phone");
            p["price"] = jField(r, "price");
            p["kind"] = kind;
            return p;
        };
    // Cars are kept whole; search looks into their nested contact too.
    return [](const rt::Json& r) { return r; };
}

}  // namespace desk_index_impl

using namespace desk_index_impl;

DeskIndex::DeskIndex(KvStore& kv, DeskKeys keys) : kv_(kv), keys_(std::move(keys)) {}

// The common form both sides of a comparison take: lower case with Latin digits. A number is
// compared by its JSON text, so 42 is found as "42", and null gives an empty string.
QString DeskIndex::plain(const rt::Json& value) {
    if (value.is_null()) return QString();
    const auto text = jText(value);
    QString t = text ? *text : rt::toQString(rt::dumpJson(value));
    return latinDigits(t.toLower(), DigitSet::arabicIndic);
}

const rt::Json& DeskIndex::entry(const QString& name) const {
    // The overlay asks for items on every read while lines or sales wait: the
    // entry is decoded again only when its stored text is another one.
    const QString key = keys_(name);
    const QString text = kv_.getString(key).value_or(QString());
    Decoded& d = decoded_[key];
    // Compares the buffer and length, not the characters, which keeps an unchanged entry cheap
    // however long it is. Holding the text in d keeps that buffer alive, so its address cannot be
    // reused for another text and match by accident.
    if (!d.text.isSharedWith(text) || d.text.size() != text.size()) {
        d.text = text;
        auto parsed = text.isEmpty() ? std::nullopt : rt::tryParseJson(text);
        // Text that is missing, unreadable or not an object counts as an entry without rows, and
        // the next put builds on that.
        d.value = parsed && parsed->is_object() ? std::move(*parsed) : rt::Json::object();
    }
    // The reference is into the decoded copy, which a later put or a changed stored text replaces;
    // use it before awaiting anything, or copy the row out.
    return d.value;
}

// Must stay in step with rowsEntry: these are its lists plus the page of one item. index() ignores
// any other path.
bool DeskIndex::indexes(const QString& path) {
    return itemsList(path) || oneItem(path) || path == u"/shop/pick/contacts" || path == u"/shop/contacts" ||
           path == u"/shop/purchases/suppliers" || path == u"/shop/pick/cars";
}

// The answer is taken by value because sources holds pointers into it until put has finished; it
// has to live in this coroutine's frame.
rt::Task<void> DeskIndex::index(QString path, DeskQuery query, rt::Json answer) {
    QString name;
    // The answer's rows, each made into an index row only when it is kept.
    std::vector<const rt::Json*> sources;
    std::function<rt::Json(const rt::Json&)> rowOf;
    if (oneItem(path)) {
        name = QStringLiteral("idx.items");
        sources.push_back(&answer);
        // Item rows carry no kind from the request, so none is passed.
        rowOf = rowMaker(name, {});
    } else if (const auto entry = rowsEntry(path)) {
        name = *entry;
        if (const rt::Json& d = jField(answer, "data"); d.is_array())
            for (const auto& r : d)
                if (r.is_object()) sources.push_back(&r);
        rowOf = rowMaker(name, peopleKind(path, query, jField(answer, "kind")));
    } else {
        co_return;
    }
    auto t = put(std::move(name), std::move(sources), std::move(rowOf));
    co_await std::move(t);
}

bool DeskIndex::indexesRows(const QString& path) { return rowsEntry(path).has_value(); }

// The row count to hand to rowsOf as `stored`; 0 for a path whose rows are not kept, the page of
// one item included.
std::size_t DeskIndex::storedRows(const QString& path) const {
    const auto name = rowsEntry(path);
    return name ? entry(*name).size() : 0;
}

// Works from its arguments alone. `stored` must not be below the number of rows the entry holds at
// the merge, or rows the merge would have kept are missed.
DeskIndexRows DeskIndex::rowsOf(const QString& path, const DeskQuery& query, const rt::JsonRows& rows,
                                std::size_t stored) {
    DeskIndexRows out;
    const auto name = rowsEntry(path);
    if (!name) return out;
    out.name = *name;
    out.kind = peopleKind(path, query, rows.picked.empty() ? rt::Json() : rows.picked.front());
    // The places a merge keeps are the last kRowsMax of the stored rows and,
    // after them, the ids of the answer not stored, in the order they first
    // come: all among the last kRowsMax + `stored` ids the answer names.
    // Only the rows of those ids are read.
    std::vector<std::optional<qint64>> ids;
    ids.reserve(rows.rows.size());
    for (const auto& r : rows.rows) ids.push_back(jExactInt(r.key));
    std::unordered_set<qint64> seen;
    std::vector<qint64> order;
    for (const auto& id : ids)
        if (id && seen.insert(*id).second) order.push_back(*id);
    // With a cap of 3, stored ids 1 and 2 and an answer naming 5, 6, 7, 8, 1, 2, the merge keeps
    // 6, 7, 8. The last 3 + 2 ids are 6, 7, 8, 1, 2, which include them; the last 3 alone would
    // lose 6 and 7.
    const std::size_t keep = std::min(order.size(), kRowsMax + stored);
    const std::unordered_set<qint64> kept(order.end() - std::ptrdiff_t(keep), order.end());
    // Goes over the rows again, not the distinct ids, so that every row of a repeated id is read
    // and the merge can apply them in order.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] && kept.count(*ids[i])) out.rows.push_back(rt::parseJson(rows.rows[i].text));
    return out;
}

rt::Task<void> DeskIndex::indexRows(DeskIndexRows rows) {
    // An empty name is what rowsOf gives for a path whose rows are not kept.
    if (rows.name.isEmpty()) co_return;
    std::vector<const rt::Json*> sources;
    sources.reserve(rows.rows.size());
    for (const auto& r : rows.rows)
        if (r.is_object()) sources.push_back(&r);
    // Made before the name is moved away below; the rows themselves stay in this frame, where
    // sources points.
    auto rowOf = rowMaker(rows.name, rows.kind);
    auto t = put(std::move(rows.name), std::move(sources), std::move(rowOf));
    co_await std::move(t);
}

rt::Task<void> DeskIndex::put(QString name, std::vector<const rt::Json*> sources,
                              std::function<rt::Json(const rt::Json&)> rowOf) {
    // Merged before this call awaits anything, so the reference from entry() is not held while
    // another call might replace the decoded copy.
    rt::Json merged = mergeRows(entry(name), sources, rowOf);
    const QString key = keys_(name);
    const QString text = rt::dumpJsonText(merged);
    auto t = kv_.setString(key, text);
    co_await std::move(t);
    // What is stored now, decoded already.
    if (const auto now = kv_.getString(key); now && *now == text) {
        Decoded& d = decoded_[key];
        // Takes the text the store handed back, not the equal one built here: entry() matches by
        // buffer and would decode again for a separate copy.
        d.text = *now;
        d.value = std::move(merged);
    }
}

rt::Json DeskIndex::mergeRows(const rt::Json& stored, const std::vector<const rt::Json*>& sources,
                              const std::function<rt::Json(const rt::Json&)>& rowOf) {
    // The stored rows keep their places; a row seen again takes the answer's
    // fields in its place (a field it had stays where it was, a new one goes
    // last), a row not seen before goes after all of them, and the first ones
    // go until kRowsMax remain. The places are settled first, by id alone, so
    // that only the rows kept are made, each looked up once.
    struct Place {
        std::string id;
        const rt::Json* stored = nullptr;  // its stored row, if any
        std::vector<const rt::Json*> from;  // the answer's rows for it, in order
    };
    std::vector<Place> places;
    std::unordered_map<std::string, std::size_t> at;
    if (stored.is_object()) {
        places.reserve(stored.size() + sources.size());
        at.reserve(stored.size() + sources.size());
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            at.emplace(it.key(), places.size());
            places.push_back(Place{it.key(), &it.value(), {}});
        }
    }
    for (const rt::Json* r : sources) {
        const auto id = jExactInt(jField(*r, "id"));
        // A row without an exact integer id has no place in the entry and is skipped.
        if (!id) continue;
        std::string idText = std::to_string(*id);
        // The map keeps a copy of the id text, so the original can be moved into the place. Places
        // are referred to by index because the vector may grow.
        auto [it, added] = at.try_emplace(idText, places.size());
        if (added) places.push_back(Place{std::move(idText), nullptr, {}});
        places[it->second].from.push_back(r);
    }
    // With a cap of 3 and 5 places this is 2, dropping the first two. A stored row seen again does
    // not move to the end, so it can be dropped even when this answer named it.
    const std::size_t first = places.size() > kRowsMax ? places.size() - kRowsMax : 0;
    rt::Json out = rt::Json::object();
    // Names are unique here: members go in without the object's own search
    // for a name already there.
    auto& members = out.get_ref<rt::Json::object_t&>();
    members.reserve(places.size() - first);
    for (std::size_t i = first; i < places.size(); ++i) {
        Place& pl = places[i];
        // No answer row means the place came from the stored entry, so pl.stored is set. Its row
        // is copied, as the stored entry belongs to the decoded cache.
        if (pl.from.empty()) {
            members.Container::emplace_back(std::move(pl.id), *pl.stored);
            continue;
        }
        // Stored {"id":7,"name":"Pad","cost":3} with {"id":7,"name":"Pads","price":9} gives
        // {"id":7,"name":"Pads","cost":3,"price":9}. Of several answer rows for one id, the last
        // to name a field decides it.
        rt::Json row = pl.stored && pl.stored->is_object() ? *pl.stored : rt::Json::object();
        for (const rt::Json* src : pl.from) {
            const rt::Json r = rowOf(*src);
            for (auto f = r.begin(); f != r.end(); ++f) row[f.key()] = f.value();
        }
        members.Container::emplace_back(std::move(pl.id), std::move(row));
    }
    return out;
}

std::optional<rt::Json> DeskIndex::itemSeen(qint64 id) const {
    const rt::Json& items = entry(QStringLiteral("idx.items"));
    // Entry names are ids in decimal, as mergeRows writes them.
    const auto it = items.find(std::to_string(id));
    if (it == items.end() || !it->is_object()) return std::nullopt;
    return *it;
}

rt::Task<std::optional<DeskCached>> DeskIndex::search(DeskCache& cache, QString path, DeskQuery query,
                                                       rt::Instant lastOk) {
    const auto qIt = query.find(QStringLiteral("q"));
    const QString term = qIt == query.end() ? QString() : plain(rt::fromQString(qIt->second)).trimmed();
    if (term.isEmpty()) co_return std::nullopt;
    // Copies the rows, because the branches below add fields to them and move them out, which must
    // not reach the decoded entry.
    auto rowsOf = [&](const char* name) {
        std::vector<rt::Json> out;
        for (const auto& r : entry(QString::fromLatin1(name)))
            if (r.is_object()) out.push_back(r);
        return out;
    };
    auto kindQuery = [&]() -> std::optional<QString> {
        const auto it = query.find(QStringLiteral("kind"));
        if (it == query.end()) return std::nullopt;
        return it->second;
    };
    // Index rows carry no time of their own, so the answer takes the time the caller passes as
    // lastOk.
    auto found = [&](rt::Json data) {
        rt::Json answer = rt::Json::object();
        answer["data"] = std::move(data);
        return DeskCached{lastOk, std::move(answer)};
    };
    if (path == u"/shop/pick/items" || path == u"/shop/purchases/items") {
        rt::Json data = rt::Json::array();
        const auto kind = kindQuery();
        for (auto& r : rowsOf("idx.items")) {
            // Rows are tried in their stored order, so the earliest places win when more than the
            // cap would match.
            if (data.size() >= kItemsFound) break;
            const rt::Json& rk = jField(r, "kind");
            // When a kind is asked for, a row without a text kind is left out too.
            if (kind && jText(rk) != *kind) continue;
            if (path == u"/shop/purchases/items" && jText(rk) == QStringLiteral("labor")) continue;
            bool hit = false;
            for (const char* f : {"name", "brand", "barcode", "sku", "fits"}) hit = hit || hasTerm(r, f, term);
            if (!hit) continue;
            // True only when the whole barcode, folded, equals the term. Adding the field may move
            // the row's members in memory, so rk must not be used from here on.
            r["exact"] = plain(jField(r, "barcode")) == term && !jField(r, "barcode").is_null();
            data.push_back(std::move(r));
        }
        co_return found(std::move(data));
    }
    // The suppliers path fixes the kind itself and ignores one in the query; the picker falls back
    // to customers.
    if (path == u"/shop/pick/contacts" || path == u"/shop/purchases/suppliers") {
        const QString kind = path == u"/shop/purchases/suppliers" ? QStringLiteral("supplier")
                                                                  : kindQuery().value_or(QStringLiteral("customer"));
        rt::Json data = rt::Json::array();
        for (auto& r : rowsOf("idx.people")) {
            if (data.size() >= kPeopleFound) break;
            if (jText(jField(r, "kind")) != kind) continue;
            if (!hasTerm(r, "name", term) && !hasTerm(r, "phone", term)) continue;
            // The index keeps no cars with a person, so the list is given empty.
            r["cars"] = rt::Json::array();
            data.push_back(std::move(r));
        }
        co_return found(std::move(data));
    }
    if (path == u"/shop/pick/cars") {
        rt::Json data = rt::Json::array();
        for (auto& r : rowsOf("idx.cars")) {
            if (data.size() >= kPeopleFound) break;
            bool hit = hasTerm(r, "name", term) || hasTerm(r, "plate", term) || hasTerm(r, "label", term);
            const rt::Json& c = jField(r, "contact");
            if (!hit && c.is_object()) hit = hasTerm(c, "name", term) || hasTerm(c, "phone", term);
            if (hit) data.push_back(std::move(r));
        }
        co_return found(std::move(data));
    }
    // Looks for the unsearched first page: "/shop/items" asked with kind=part, page=2 and q=pad
    // reads the answer kept under "/shop/items?kind=part". Only the rows of that one answer can be
    // found.
    DeskQuery rest = query;
    rest.erase(QStringLiteral("q"));
    rest.erase(QStringLiteral("page"));
    auto t = cache.cached(DeskCache::cacheKey(path, rest));
    auto c = co_await std::move(t);
    if (!c || !jField(c->answer, "data").is_array()) co_return std::nullopt;
    rt::Json data = rt::Json::array();
    for (const auto& r : c->answer["data"]) {
        if (!r.is_object()) continue;
        // Only text fields at the top of the row are searched, without the looser digit match of
        // hasTerm; a numeric quantity of 42 is not found by "42".
        bool hit = false;
        for (const auto& v : r)
            if (v.is_string() && plain(v).contains(term)) hit = true;
        if (hit) data.push_back(r);
    }
    // Other fields of the cached answer are carried over, but its paging is closed, since the
    // matches are given all at once.
    rt::Json answer = c->answer;
    answer["data"] = std::move(data);
    answer["next"] = nullptr;
    answer["more"] = false;
    co_return DeskCached{c->at, std::move(answer)};
}

}  // namespace mer
