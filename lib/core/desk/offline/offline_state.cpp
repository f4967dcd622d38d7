#include "lib/core/desk/offline/offline_state.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/offline/desk_kinds.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace mer {

namespace desk_state_impl {

constexpr std::size_t kSentKeep = 30;
constexpr std::size_t kSentStored = 130;

// Calls fn(start, end) for each temporary id in a path: a whole segment
// "-digits" after a "/" (a plain scan: paths are mapped on every send and
// every local answer).
template <typename F>
void eachTemp(const QString& path, F fn) {
    const qsizetype n = path.size();
    for (qsizetype i = path.indexOf(u"/-"); i >= 0; i = path.indexOf(u"/-", i + 1)) {
        const qsizetype from = i + 1;
        qsizetype end = from + 1;
        while (end < n && path[end] >= u'0' && path[end] <= u'9') ++end;
        if (end > from + 1 && (end == n || path[end] == u'/')) fn(from, end);
    }
}

bool idKey(const std::string& key) {
    return key == "id" || (key.size() >= 3 && key.compare(key.size() - 3, 3, "_id") == 0);
}

std::optional<qint64> negKey(const std::string& key) {
    // Most keys are names: only one that starts with "-" can be a negative
    // number, and no other is converted to be read.
    if (key.empty() || key[0] != '-') return std::nullopt;
    const auto v = deskParseInt(rt::toQString(key));
    if (v && *v < 0) return v;
    return std::nullopt;
}

// A stored write the replay may send: of one of the desk's kinds, with that
// kind's method and form of path, an object for a body and a key of its own.
bool validStored(const DeskQueuedWrite& w) {
    const DeskKind* kind = deskKind(w.kind);
    return kind && kind->fits(w.method, w.path) && w.body.is_object() && !w.id.isEmpty() && !w.key.isEmpty() &&
           w.key != u"null";
}

// The stored text of a queued write. Read back, a write is one nobody waits
// for (its "offline" flag reads true whatever was stored), so it is stored so:
// marking a write as answered locally changes nothing on the disk.
QString storedText(const DeskQueuedWrite& w) {
    rt::Json j = w.toJson();
    j["offline"] = true;
    return rt::dumpJsonText(j);
}

// A JSON array of values already written as JSON text.
QString jsonArrayOf(const std::vector<const QString*>& parts) {
    qsizetype size = 2;
    for (const QString* p : parts) size += p->size() + 1;
    QString out;
    out.reserve(size);
    out += u'[';
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += u',';
        out += *parts[i];
    }
    out += u']';
    return out;
}

// ["id",...]: the ids the desk gives need no escaping, so they are written
// directly; any other goes through the JSON writer.
void addIdText(QString& out, const QString& id) {
    if (out.size() > 1) out += u',';
    const bool plain = std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
    });
    if (plain) {
        out += u'"';
        out += id;
        out += u'"';
    } else
        out += rt::dumpJsonText(rt::fromQString(id));
}

// The element of an ordered set or map under `key`, looked for at its two
// ends first: the replay takes writes out oldest first and maps the
// temporary ids given last (the lowest), so the one it looks for is mostly
// at an end, and no walk from the root through nodes long out of the
// processor's cache is made for it.
template <typename C, typename K>
auto atEndsFirst(C& c, const K& key) -> decltype(c.begin()) {
    if (c.empty()) return c.end();
    const auto keyOf = [](const auto& e) -> const auto& {
        if constexpr (requires { e.first; })
            return e.first;
        else
            return e;
    };
    if (const auto first = c.begin(); keyOf(*first) == key) return first;
    if (const auto last = std::prev(c.end()); keyOf(*last) == key) return last;
    return c.find(key);
}

// Takes `key` out of an ordered set, looked for at its ends first.
template <typename C, typename K>
void eraseAtEndsFirst(C& c, const K& key) {
    if (const auto it = atEndsFirst(c, key); it != c.end()) c.erase(it);
}

// Takes `seq` out of the set of `group` in an index of sets, and the set
// once it is empty.
template <typename Index, typename G, typename Seq>
void eraseFromGroup(Index& index, const G& group, Seq seq) {
    const auto it = atEndsFirst(index, group);
    if (it == index.end()) return;
    eraseAtEndsFirst(it->second, seq);
    if (it->second.empty()) index.erase(it);
}

// Whether a value holds what unmade() and mapBody() look at: a negative key,
// or a negative number under an id key (`key`, for the value itself).
bool anyTemp(const rt::Json& v, const std::string& key) {
    if (v.is_object()) {
        for (auto i = v.begin(); i != v.end(); ++i)
            if (negKey(i.key()) || anyTemp(i.value(), i.key())) return true;
        return false;
    }
    if (v.is_array()) {
        for (const auto& e : v)
            if (anyTemp(e, key)) return true;
        return false;
    }
    if (idKey(key))
        if (const auto n = jExactInt(v); n && *n < 0) return true;
    return false;
}

}  // namespace desk_state_impl

using namespace desk_state_impl;

DeskKeys::DeskKeys(const DeskScope& scope) {
    prefix_ = QStringLiteral("desk.") + QString::number(scope.place) + u'.';
    blobPrefix_ = QStringLiteral("desk-") + QString::number(scope.place) + u'-';
    if (!scope.user.isEmpty()) {
        // The user's tag: a digest, so no id is written into key names.
        const QString tag = QString::fromLatin1(
            QCryptographicHash::hash(scope.user.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
        prefix_ += u'u' + tag + u'.';
        blobPrefix_ += u'u' + tag + u'-';
    }
}

DeskQueue::DeskQueue(DeskKeys keys) : key_(std::move(keys)) {}

QString DeskQueue::chunkKey(qint64 chunk) const {
    return chunk == 0 ? key_(QStringLiteral("out")) : key_(QStringLiteral("out.") + QString::number(chunk));
}

qint64 DeskQueue::idsChunkOf(qint64 temp) {
    // The desk's temporary ids start at -1001 and only go down.
    return temp >= -1000 ? 0 : 1 + (-1001 - temp) / kIdsChunk;
}

QString DeskQueue::idsKey(qint64 chunk) const {
    return chunk == 0 ? key_(QStringLiteral("ids")) : key_(QStringLiteral("ids.") + QString::number(chunk));
}

QString DeskQueue::idsText(qint64 chunk) const {
    // {"-1002":88,"-1001":87}: numbers only, so written directly.
    // From the lowest id of the object (any id for a stored one near the
    // lowest integer) up to its highest.
    const qint64 span = chunk * kIdsChunk;
    const qint64 lowest = span > std::numeric_limits<qint64>::max() - 999 ? std::numeric_limits<qint64>::min()
                                                                          : -1000 - span;
    auto it = idMap_.lower_bound(chunk == 0 ? -1000 : lowest);
    QString ids;
    ids.reserve(qsizetype(std::min<std::size_t>(idMap_.size(), std::size_t(kIdsChunk))) * 16 + 2);
    ids += u'{';
    for (; it != idMap_.end() && idsChunkOf(it->first) == chunk; ++it) {
        if (ids.size() > 1) ids += u',';
        ids += u'"' + QString::number(it->first) + QStringLiteral("\":") + QString::number(it->second);
    }
    ids += u'}';
    return ids;
}

// ---- reading ---------------------------------------------------------------------------

namespace desk_state_impl {

// The stored parts of an entry kept in parts ("name", then "name.1",
// "name.2", ...) in their order, with their numbers.
std::vector<std::pair<qint64, QString>> storedParts(const KvStore& kv, const DeskKeys& keys, const QString& name) {
    std::vector<std::pair<qint64, QString>> parts{{0, keys(name)}};
    const QString prefix = keys(name + u'.');
    for (const QString& k : kv.keys()) {
        if (!k.startsWith(prefix)) continue;
        if (const auto n = deskParseInt(k.mid(prefix.size())); n && *n > 0) parts.emplace_back(*n, k);
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

}  // namespace desk_state_impl

bool DeskQueue::load(const KvStore& kv, bool withWrites) {
    bool rewrite = false;
    if (withWrites) {
        // The arrays in their order: "out", then "out.1", "out.2", ...
        const auto arrays = storedParts(kv, key_, QStringLiteral("out"));
        bool oversized = false;
        for (const auto& [chunk, key] : arrays) {
            const auto stored = kv.getJson(key);
            if (!stored || !stored->is_array()) {
                // An emptied array waiting to be removed, or a broken one.
                if (chunk > 0) dirtyChunks_.insert(chunk);
                continue;
            }
            int kept = 0;
            for (const auto& e : *stored) {
                auto w = DeskQueuedWrite::of(e);
                if (!w || !validStored(*w) || byId_.contains(w->id)) {
                    ++dropped_;
                    dirtyChunks_.insert(chunk);
                    continue;
                }
                insert(std::move(*w), chunk);
                ++kept;
            }
            if (kept == 0 && chunk > 0) dirtyChunks_.insert(chunk);
            if (kept > kChunk) oversized = true;
        }
        // The queue as one array (its earlier form) is split now.
        if (oversized) rechunk();
        if (const auto tried = kv.getJson(key_(QStringLiteral("tried"))))
            for (const QString& id : jStrList(*tried))
                if (byId_.contains(id)) claims_.insert(id);
        rewrite = !dirtyChunks_.empty();
    }
    // The id map: "ids", then "ids.1", "ids.2", ... A temporary id read from
    // an object other than its own (the map stored whole, its earlier form)
    // is written to its own at the next save, and the object it was in too.
    for (const auto& [chunk, key] : storedParts(kv, key_, QStringLiteral("ids"))) {
        const auto ids = kv.getJson(key);
        if (!ids || !ids->is_object()) continue;
        for (auto it = ids->begin(); it != ids->end(); ++it) {
            const auto temp = deskParseInt(rt::toQString(it.key()));
            const auto value = jExactInt(it.value());
            if (!temp || !value) continue;
            if (const auto was = idMap_.find(*temp); was != idMap_.end()) {
                auto [from, to] = idsBack_.equal_range(was->second);
                for (auto b = from; b != to; ++b)
                    if (b->second == *temp) {
                        idsBack_.erase(b);
                        break;
                    }
            }
            idMap_[*temp] = *value;
            idsBack_.emplace(*value, *temp);
            if (idsChunkOf(*temp) != chunk) {
                dirtyIds_.insert(chunk);
                dirtyIds_.insert(idsChunkOf(*temp));
            }
        }
    }
    if (!dirtyIds_.empty()) rewrite = true;
    if (const auto sent = kv.getJson(key_(QStringLiteral("sent"))); sent && sent->is_array())
        for (const auto& e : *sent)
            if (auto r = DeskSent::of(e)) sent_.push_back(SentSlot{std::move(*r), QString()});
    if (const auto t = kv.getString(key_(QStringLiteral("temp"))))
        if (const auto v = deskParseInt(t->trimmed())) {
            tempCounter_ = *v;
            savedTemp_ = *v;
        }
    // The counter never gives an id again that a stored write or map still holds.
    for (const auto& [temp, seqs] : byTemp_)
        if (temp <= tempCounter_) tempCounter_ = temp;
    for (const auto& [temp, id] : idMap_)
        if (temp <= tempCounter_) tempCounter_ = temp;
    return rewrite;
}

void DeskQueue::rechunk() {
    for (const auto& [chunk, seqs] : chunks_) dirtyChunks_.insert(chunk);
    chunks_.clear();
    int i = 0;
    for (auto& [seq, slot] : outbox_) {
        slot.chunk = i / kChunk;
        chunks_[slot.chunk].insert(seq);
        dirtyChunks_.insert(slot.chunk);
        ++i;
    }
}

// ---- the outbox --------------------------------------------------------------------------

const DeskQueuedWrite* DeskQueue::find(const QString& id) const {
    const auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? nullptr : &slotAt(*it).w;
}

std::optional<DeskQueue::Seq> DeskQueue::seqOf(const QString& id) const {
    const auto it = byId_.constFind(id);
    if (it == byId_.constEnd()) return std::nullopt;
    return *it;
}

DeskQueue::Seq DeskQueue::push(DeskQueuedWrite w) {
    // Into the last array while it has room, else a new one after it; an
    // empty queue starts again at "out".
    qint64 chunk = 0;
    if (!chunks_.empty()) {
        const auto& [last, seqs] = *chunks_.rbegin();
        chunk = int(seqs.size()) < kChunk ? last : last + 1;
    }
    dirtyChunks_.insert(chunk);
    return insert(std::move(w), chunk);
}

DeskQueue::Seq DeskQueue::insert(DeskQueuedWrite w, qint64 chunk) {
    const Seq seq = nextSeq_++;
    byId_.insert(w.id, seq);
    if (w.temp) byTemp_[*w.temp].insert(seq);
    if (w.body.is_object() && w.body.contains("seen")) withSeen_.insert(seq);
    if (w.waits()) waiting_.insert(seq);
    byKind_[w.kind].insert(seq);
    Slot slot{std::move(w), QString(), chunk, std::nullopt, std::nullopt};
    slot.target = slot.w.idAt();
    if (slot.target) byTarget_[*slot.target].insert(seq);
    outbox_.emplace(seq, std::move(slot));
    chunks_[chunk].insert(seq);
    return seq;
}

DeskQueue::Slot& DeskQueue::slotAt(Seq seq) {
    const auto it = atEndsFirst(outbox_, seq);
    if (it == outbox_.end()) throw std::out_of_range("no queued write of that place");
    return it->second;
}

void DeskQueue::markChunk(Seq seq) {
    Slot& slot = slotAt(seq);
    slot.text.clear();
    dirtyChunks_.insert(slot.chunk);
}

DeskQueuedWrite& DeskQueue::edit(Seq seq) {
    markChunk(seq);
    Slot& slot = slotAt(seq);
    slot.bodyTemps.reset();
    // On its way: the body as sent is kept before the change.
    if (const auto it = onWay_.find(seq); it != onWay_.end() && !it->second) it->second = slot.w.body;
    return slot.w;
}

rt::Json DeskQueue::takeSentBody(Seq seq) {
    std::optional<rt::Json> kept;
    if (const auto it = onWay_.find(seq); it != onWay_.end()) {
        kept = std::move(it->second);
        onWay_.erase(it);
    }
    if (kept) return std::move(*kept);
    const auto slot = atEndsFirst(outbox_, seq);
    if (slot == outbox_.end()) return rt::Json::object();
    return std::exchange(slot->second.w.body, rt::Json::object());
}

void DeskQueue::setState(Seq seq, const QString& state) {
    DeskQueuedWrite& w = edit(seq);
    w.state = state;
    if (w.waits())
        waiting_.insert(seq);
    else
        waiting_.erase(seq);
}

bool DeskQueue::remove(const QString& id) {
    const auto it = byId_.find(id);
    if (it == byId_.end()) return false;
    const Seq seq = *it;
    byId_.erase(it);
    auto slot = atEndsFirst(outbox_, seq);
    const DeskQueuedWrite& w = slot->second.w;
    if (w.temp) eraseFromGroup(byTemp_, *w.temp, seq);
    if (slot->second.target) eraseFromGroup(byTarget_, *slot->second.target, seq);
    if (auto k = byKind_.find(w.kind); k != byKind_.end()) {
        eraseAtEndsFirst(*k, seq);
        if (k->empty()) byKind_.erase(k);
    }
    eraseAtEndsFirst(withSeen_, seq);
    eraseAtEndsFirst(waiting_, seq);
    const qint64 chunk = slot->second.chunk;
    eraseFromGroup(chunks_, chunk, seq);
    dirtyChunks_.insert(chunk);
    // The claim stays on the disk until the array without the write is.
    if (claims_.remove(id)) gone_.insert(id);
    // On its way: its body as sent outlives it.
    if (const auto on = onWay_.find(seq); on != onWay_.end() && !on->second) on->second = std::move(slot->second.w.body);
    outbox_.erase(slot);
    return true;
}

std::vector<DeskQueue::Seq> DeskQueue::withTemp(qint64 temp) const {
    const auto it = byTemp_.find(temp);
    if (it == byTemp_.end()) return {};
    return {it->second.begin(), it->second.end()};
}

bool DeskQueue::makes(qint64 temp) const {
    const auto it = byTemp_.find(temp);
    if (it == byTemp_.end()) return false;
    for (const Seq seq : it->second) {
        const DeskQueuedWrite& o = slotAt(seq).w;
        if (o.waits() && o.kind != u"job.line") return true;
    }
    return false;
}

const std::set<DeskQueue::Seq>* DeskQueue::ofKind(const QString& kind) const {
    const auto it = byKind_.constFind(kind);
    return it == byKind_.constEnd() ? nullptr : &*it;
}

const std::set<DeskQueue::Seq>* DeskQueue::aimingAt(qint64 id) const {
    const auto it = byTarget_.find(id);
    return it == byTarget_.end() ? nullptr : &it->second;
}

// ---- temporary ids -----------------------------------------------------------------------

void DeskQueue::setServerId(qint64 temp, qint64 id) {
    if (const auto it = idMap_.find(temp); it != idMap_.end()) {
        if (it->second == id) return;
        auto [from, to] = idsBack_.equal_range(it->second);
        for (auto b = from; b != to; ++b)
            if (b->second == temp) {
                idsBack_.erase(b);
                break;
            }
    }
    idMap_[temp] = id;
    idsBack_.emplace(id, temp);
    dirtyIds_.insert(idsChunkOf(temp));
}

std::vector<qint64> DeskQueue::tempsOf(qint64 serverId) const {
    std::vector<qint64> out;
    auto [from, to] = idsBack_.equal_range(serverId);
    for (auto it = from; it != to; ++it) out.push_back(it->second);
    return out;
}

qint64 DeskQueue::mapId(qint64 id) const {
    if (id >= 0) return id;
    const auto it = atEndsFirst(idMap_, id);
    return it == idMap_.end() ? id : it->second;
}

QString DeskQueue::mapPathWith(const QString& path, const std::map<qint64, qint64>& ids) {
    // A temporary id is a segment "/-digits": without "/-" there is none.
    if (!path.contains(QStringLiteral("/-"))) return path;
    QString out;
    qsizetype last = 0;
    eachTemp(path, [&](qsizetype from, qsizetype end) {
        const QString seg = path.mid(from, end - from);
        const auto v = deskParseInt(seg);
        out += QStringView(path).mid(last, from - last);
        const auto to = v ? atEndsFirst(ids, *v) : ids.end();
        out += to != ids.end() ? QString::number(to->second) : seg;
        last = end;
    });
    out += QStringView(path).mid(last);
    return out;
}

bool DeskQueue::tempIn(const QString& path) {
    bool found = false;
    eachTemp(path, [&](qsizetype, qsizetype) { found = true; });
    return found;
}

rt::Json DeskQueue::mapBody(const rt::Json& value, const std::string& key) const {
    if (value.is_object()) {
        rt::Json out = rt::Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::string name = it.key();
            if (const auto neg = negKey(name)) name = std::to_string(mapId(*neg));
            out[name] = mapBody(it.value(), it.key());
        }
        return out;
    }
    if (value.is_array()) {
        rt::Json out = rt::Json::array();
        for (const auto& e : value) out.push_back(mapBody(e, key));
        return out;
    }
    if (idKey(key))
        if (const auto v = jExactInt(value); v && *v < 0) return mapId(*v);
    return value;
}

std::set<qint64> DeskQueue::unmade(const QString& path, const rt::Json& body) const {
    const auto mapped = [this](qint64 temp) { return atEndsFirst(idMap_, temp) != idMap_.end(); };
    std::set<qint64> out;
    eachTemp(path, [&](qsizetype from, qsizetype end) {
        if (const auto v = deskParseInt(path.mid(from, end - from)); v && !mapped(*v)) out.insert(*v);
    });
    if (!body.is_object() && !body.is_array()) return out;  // nothing under an id key
    std::function<void(const rt::Json&, const std::string&)> walk = [&](const rt::Json& v, const std::string& key) {
        if (v.is_object()) {
            for (auto i = v.begin(); i != v.end(); ++i) {
                if (const auto neg = negKey(i.key()); neg && !mapped(*neg)) out.insert(*neg);
                walk(i.value(), i.key());
            }
        } else if (v.is_array()) {
            for (const auto& e : v) walk(e, key);
        } else if (idKey(key)) {
            if (const auto n = jExactInt(v); n && *n < 0 && !mapped(*n)) out.insert(*n);
        }
    };
    walk(body, std::string());
    return out;
}

bool DeskQueue::bodyHasTemps(const Slot& slot) const {
    if (!slot.bodyTemps) slot.bodyTemps = anyTemp(slot.w.body, std::string());
    return *slot.bodyTemps;
}

std::set<qint64> DeskQueue::unmadeAt(Seq seq) const {
    const Slot& slot = slotAt(seq);
    if (bodyHasTemps(slot)) return unmade(slot.w.path, slot.w.body);
    return unmade(slot.w.path, rt::Json(nullptr));
}

rt::Json DeskQueue::mappedBodyAt(Seq seq) const {
    const Slot& slot = slotAt(seq);
    if (bodyHasTemps(slot)) return mapBody(slot.w.body);
    return slot.w.body;
}

// ---- sent ----------------------------------------------------------------------------------

void DeskQueue::addSent(DeskSent r) {
    sent_.push_front(SentSlot{std::move(r), QString()});
    sentDirty_ = true;
}

void DeskQueue::markSeen(const QString& id) {
    for (auto& e : sent_)
        if (e.r.id == id) {
            e.r.seen = true;
            e.text.clear();
            sentDirty_ = true;
        }
}

// ---- claims ----------------------------------------------------------------------------------

void DeskQueue::claim(const QString& id) {
    if (!byId_.contains(id) || claims_.contains(id)) return;
    claims_.insert(id);
    claimsChanged_ = true;
}

void DeskQueue::release(const QString& id) {
    if (claims_.remove(id)) claimsChanged_ = true;
}

QString DeskQueue::claimsText(bool withGone) const {
    // The claims and, with `withGone`, the claimed writes that left, each id
    // once (in no particular order: the claims are read as a set).
    QString out;
    out.reserve(qsizetype(claims_.size() + (withGone ? gone_.size() : 0)) * 40 + 2);
    out += u'[';
    for (const QString& id : claims_) addIdText(out, id);
    if (withGone)
        for (const QString& id : gone_)
            if (!claims_.contains(id)) addIdText(out, id);
    out += u']';
    return out;
}

// ---- saving ----------------------------------------------------------------------------------

bool DeskQueue::dirty() const {
    return !dirtyChunks_.empty() || !dirtyIds_.empty() || sentDirty_ || savedTemp_ != tempCounter_ || claimsDirty();
}

bool DeskQueue::claimsDirty() const { return claimsChanged_; }

void DeskQueue::allDirty() {
    for (const auto& [chunk, seqs] : chunks_) dirtyChunks_.insert(chunk);
    dirtyChunks_.insert(0);
    dirtyIds_.insert(0);
    for (const auto& [temp, id] : idMap_) dirtyIds_.insert(idsChunkOf(temp));
    sentDirty_ = true;
    savedTemp_.reset();
    claimsChanged_ = true;
}

bool DeskQueue::unused(const QString& key) const {
    std::optional<qint64> chunk;
    if (key == chunkKey(0)) {
        chunk = 0;
    } else if (const QString prefix = key_(QStringLiteral("out.")); key.startsWith(prefix)) {
        chunk = deskParseInt(key.mid(prefix.size()));
    }
    // Not an array of the queue: nothing of the queue is written there.
    if (!chunk) return true;
    return !chunks_.count(*chunk) && !dirtyChunks_.count(*chunk);
}

KvEntries DeskQueue::takeAll(std::vector<QString>& emptied) {
    // Prune the sent list: unseen notes stay, of the rest the newest 30.
    // The ones kept move up in one sweep, in their order, and the rest go
    // from the end: a long pass drops many at each save.
    std::size_t plain = 0;
    auto to = sent_.begin();
    for (auto it = sent_.begin(); it != sent_.end(); ++it) {
        const bool keep = (it->r.hasNotes() && !it->r.seen) || plain++ < kSentKeep;
        if (!keep) continue;
        if (to != it) *to = std::move(*it);
        ++to;
    }
    if (to != sent_.end()) {
        sent_.erase(to, sent_.end());
        sentDirty_ = true;
    }
    // The counter goes first: a crash between the entries never lets a stored
    // temporary id be given again. The preferences store writes all or none.
    KvEntries entries;
    if (savedTemp_ != tempCounter_) {
        entries.emplace_back(key_(QStringLiteral("temp")), QString::number(tempCounter_));
        savedTemp_ = tempCounter_;
    }
    // Only the objects of the id map that changed.
    for (const qint64 chunk : dirtyIds_) entries.emplace_back(idsKey(chunk), idsText(chunk));
    dirtyIds_.clear();
    // Only the arrays that changed; each write's text is made once and then
    // joined: an array is the same text a dump of its writes would give.
    for (const qint64 chunk : dirtyChunks_) {
        const auto it = chunks_.find(chunk);
        if (it == chunks_.end()) {
            // "out" reads as the empty queue; the others go once emptied.
            entries.emplace_back(chunkKey(chunk), chunk == 0 ? QStringLiteral("[]") : QString());
            if (chunk != 0) emptied.push_back(chunkKey(chunk));
            continue;
        }
        std::vector<const QString*> parts;
        parts.reserve(it->second.size());
        for (const Seq seq : it->second) {
            Slot& slot = slotAt(seq);
            if (slot.text.isEmpty()) slot.text = storedText(slot.w);
            parts.push_back(&slot.text);
        }
        entries.emplace_back(chunkKey(chunk), jsonArrayOf(parts));
    }
    dirtyChunks_.clear();
    if (sentDirty_) {
        std::vector<const QString*> parts;
        for (std::size_t i = 0; i < sent_.size() && i < kSentStored; ++i) {
            auto& e = sent_[i];
            if (e.text.isEmpty()) e.text = rt::dumpJsonText(e.r.toJson());
            parts.push_back(&e.text);
        }
        entries.emplace_back(key_(QStringLiteral("sent")), jsonArrayOf(parts));
        sentDirty_ = false;
    }
    // The writes that left are out of the arrays written with these claims.
    if (claimsChanged_ || !gone_.empty()) entries.emplace_back(key_(QStringLiteral("tried")), claimsText(false));
    // As many leave before the next save, mostly: the table is kept that large.
    const qsizetype left = gone_.size();
    gone_.clear();
    gone_.reserve(left);
    claimsChanged_ = false;
    return entries;
}

KvEntries DeskQueue::takeClaims() {
    if (!claimsChanged_) return {};
    claimsChanged_ = false;
    return {{key_(QStringLiteral("tried")), claimsText(true)}};
}

}  // namespace mer
