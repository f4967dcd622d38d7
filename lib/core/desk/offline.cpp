#include "lib/core/desk/offline.h"

#include "lib/core/desk/desk_overlay.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <deque>
#include <exception>
#include <utility>

namespace mer {

using namespace std::chrono_literals;

namespace desk_sync_impl {

constexpr qsizetype kInlineLimit = 48000;
constexpr std::size_t kMemoryEntries = 60;
constexpr std::size_t kIndexMax = 400;
constexpr std::size_t kIndexKeep = 380;
constexpr std::size_t kSentKeep = 30;
constexpr std::size_t kSentStored = 130;
constexpr std::size_t kRowsMax = 3000;
constexpr qsizetype kLiveBatch = 60;
constexpr int kLiveStalls = 3;
constexpr auto kLately = 30s;
constexpr auto kReplayTimeout = 6000ms;
constexpr auto kReadTimeout = 4000ms;
constexpr auto kProbeTimeout = 5000ms;
constexpr auto kWarmEvery = 900s;
constexpr auto kBackoffFirst = 5s;
constexpr auto kBackoffMost = 300s;
constexpr std::chrono::milliseconds kReplaySaveGap{100};

QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// ISO-8601 UTC with six fraction digits, so that texts sort as times.
QString isoFixed(rt::Instant t) {
    QString s = rt::isoUtc(t);
    s.chop(1);
    qint64 frac = t.us % 1000000;
    if (frac < 0) frac += 1000000;
    return s + QStringLiteral(".%1Z").arg(frac, 6, 10, QLatin1Char('0'));
}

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
    const auto v = deskParseInt(rt::toQString(key));
    if (v && *v < 0) return v;
    return std::nullopt;
}

std::optional<qint64> intOf(const rt::Json& v) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
            return qint64(u);
        }
        return v.get<qint64>();
    }
    return std::nullopt;
}

QString textOf(const rt::Json& v) { return v.is_string() ? rt::toQString(v.get_ref<const std::string&>()) : QString(); }
const rt::Json& at(const rt::Json& obj, const char* key) {
    static const rt::Json null;
    if (!obj.is_object()) return null;
    const auto it = obj.find(key);
    return it == obj.end() ? null : *it;
}

ApiQuery toApi(const DeskQuery& q) {
    ApiQuery out;
    for (const auto& [k, v] : q) out.emplace_back(k, v);
    return out;
}

// Thrown when the workshop or user changed under an operation: its answer
// belongs to a desk that is no longer shown.
NetworkException placeChanged() { return NetworkException(QStringLiteral("place_changed")); }

// A stored write the replay may send: one of the desk's own routes, of that
// route's kind, with an object for a body and a key of its own.
bool validStored(const DeskOut& w) {
    const DeskRoute* route = deskRoute(w.method, w.path);
    return route && route->kind() == w.kind && w.body.is_object() && !w.id.isEmpty() && !w.key.isEmpty() &&
           w.key != u"null";
}

// A transport failure after which the request cannot have reached the server.
bool neverLeft(const NetworkException& e) {
    const QString& r = e.reason();
    return r == u"connection_refused" || r == u"host_not_found" || r == u"invalid_request" || r == u"encode_error" ||
           r == u"desk_needs_net" || r == u"offline";
}

// The stored text of a queued write. Read back, a write is one nobody waits
// for (its "offline" flag reads true whatever was stored), so it is stored so:
// marking a write as answered locally changes nothing on the disk.
QString storedText(const DeskOut& w) {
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

// An answer with a success status whose body could not be read: the server
// did the write.
bool appliedUnread(const ApiException& e) { return e.status() >= 200 && e.status() <= 299; }

}  // namespace desk_sync_impl

struct DeskSync::State {
    DeskScope scope;
    // The queue in queue order, by a number that only grows. Each write keeps
    // its stored JSON text beside it (empty while it must be made again), so a
    // save joins texts instead of writing every write again; writes are found
    // by id and by temporary id without walking the queue.
    struct Slot {
        DeskOut w;
        QString text;
    };
    std::map<quint64, Slot> outbox;
    quint64 nextSeq = 0;
    QHash<QString, quint64> byId;
    std::multimap<qint64, quint64> byTemp;
    std::set<quint64> withSeen;  // writes whose body carries "seen"
    std::map<qint64, qint64> idMap;
    struct SentSlot {
        DeskSent r;
        QString text;
    };
    std::deque<SentSlot> sent;
    qint64 tempCounter = -1000;
    // Writes that may be on the server already: a send of them went out and
    // no answer said it was not applied. Stored, so a restart knows it too.
    std::set<QString> maySent;
    // Writes this pass is about to send, stored before they go out.
    std::set<QString> claimed;
    int dropped = 0;  // stored writes refused on reading
    // What changed since the last save.
    bool outDirty = false;
    bool idsDirty = false;
    bool sentDirty = false;
    bool triedDirty = false;
    std::optional<qint64> savedTemp;
    std::optional<rt::Instant> warmAt;
    std::vector<std::pair<QString, DeskCached>> memory;
    struct Backoff {
        int fails = 0;
        rt::Instant next;
    };
    std::map<QString, Backoff> backoff;
    // Waiting to be written by the next save: cache entries, large answers,
    // and entries the cache index let go (key, blob).
    std::optional<rt::Json> cidx;
    bool cidxDirty = false;
    KvEntries pendingEntries;
    std::vector<std::pair<QString, QByteArray>> pendingBlobs;
    std::vector<std::pair<QString, QString>> pendingRemoves;
    // Emptied entries still to remove (key, blob), one transaction each:
    // removed while no pass runs, one at a time.
    std::deque<std::pair<QString, QString>> toDrop;
    bool dropping = false;
    int passing = 0;  // replay passes running
    rt::SharedFuture<void> saveRun;
    QElapsedTimer sinceSave;  // since the last save took what it writes
    bool saveAgain = false;
    bool saveLater = false;  // a save nobody waits for starts at the next turn

    const DeskOut* find(const QString& id) const {
        const auto it = byId.constFind(id);
        return it == byId.constEnd() ? nullptr : &outbox.at(*it).w;
    }
    // The write to change: its stored text is made again at the next save.
    DeskOut* change(const QString& id) {
        const auto it = byId.constFind(id);
        if (it == byId.constEnd()) return nullptr;
        return &change(outbox.at(*it));
    }
    DeskOut& change(Slot& slot) {
        slot.text.clear();
        outDirty = true;
        return slot.w;
    }
    // The write, for a change its stored text does not show (the "offline"
    // flag, which is stored as it reads back): nothing to save.
    DeskOut* quiet(const QString& id) {
        const auto it = byId.constFind(id);
        return it == byId.constEnd() ? nullptr : &outbox.at(*it).w;
    }
    void push(DeskOut w) {
        const quint64 seq = nextSeq++;
        byId.insert(w.id, seq);
        if (w.temp) byTemp.emplace(*w.temp, seq);
        if (w.body.is_object() && w.body.contains("seen")) withSeen.insert(seq);
        outbox.emplace(seq, Slot{std::move(w), QString()});
        outDirty = true;
    }
    bool remove(QString id) {  // a copy: the id may belong to the write removed
        const auto it = byId.find(id);
        if (it == byId.end()) return false;
        const quint64 seq = *it;
        byId.erase(it);
        const auto slot = outbox.find(seq);
        if (const auto& temp = slot->second.w.temp) {
            auto [from, to] = byTemp.equal_range(*temp);
            for (auto t = from; t != to; ++t)
                if (t->second == seq) {
                    byTemp.erase(t);
                    break;
                }
        }
        withSeen.erase(seq);
        outbox.erase(slot);
        // A stored mark of a write that is gone is ignored on reading: it
        // is written away with the next save that writes the marks anyway.
        maySent.erase(id);
        claimed.erase(id);
        outDirty = true;
        return true;
    }
    // A waiting write other than a "job.line" holds this temporary id.
    bool makes(qint64 temp) const {
        auto [from, to] = byTemp.equal_range(temp);
        for (auto t = from; t != to; ++t) {
            const DeskOut& o = outbox.at(t->second).w;
            if (o.waits() && o.kind != u"job.line") return true;
        }
        return false;
    }
    // Claims every waiting write with a temporary id for a send: such a write
    // may be changed in the queue by a later write, which must not happen
    // only here once the write may be on the server.
    void claimAll() {
        for (const auto& [seq, slot] : outbox)
            if (slot.w.waits() && slot.w.temp && !maySent.count(slot.w.id) && claimed.insert(slot.w.id).second)
                triedDirty = true;
    }
    bool anyWaiting() const {
        return std::any_of(outbox.begin(), outbox.end(), [](const auto& e) { return e.second.w.waits(); });
    }
    void allDirty() {
        outDirty = idsDirty = sentDirty = triedDirty = cidxDirty = true;
        savedTemp.reset();
    }
    void addSent(DeskSent r) {
        sent.push_front(SentSlot{std::move(r), QString()});
        sentDirty = true;
    }
    qint64 mapId(qint64 id) const {
        if (id >= 0) return id;
        const auto it = idMap.find(id);
        return it == idMap.end() ? id : it->second;
    }
    QString mapPath(const QString& path) const {
        // A temporary id is a segment "/-digits": without "/-" there is none.
        if (!path.contains(QStringLiteral("/-"))) return path;
        QString out;
        qsizetype last = 0;
        desk_sync_impl::eachTemp(path, [&](qsizetype from, qsizetype end) {
            const QString seg = path.mid(from, end - from);
            const auto v = deskParseInt(seg);
            out += QStringView(path).mid(last, from - last);
            out += v ? QString::number(mapId(*v)) : seg;
            last = end;
        });
        out += QStringView(path).mid(last);
        return out;
    }
};

// ---- construction, scope, notifier ---------------------------------------------

DeskSync::DeskSync(BlobStore& blobs, KvStore& kv, SendFn send, PlaceFn place, rt::Clock& clock, UserFn user)
    : blobs_(blobs), kv_(kv), send_(std::move(send)), place_(std::move(place)), user_(std::move(user)), clock_(clock) {}

DeskSync::~DeskSync() {
    // A save put off to the next turn starts now: what it holds is never lost
    // with the desk (an in-flight save ends on its own, as any other).
    if (st_ && st_->saveLater) requestSave(st_);
}

std::optional<DeskScope> DeskSync::scopeNow() const {
    if (!place_) return std::nullopt;
    const auto p = place_();
    if (!p) return std::nullopt;
    DeskScope s;
    s.place = *p;
    if (user_) s.user = user_();
    return s;
}

bool DeskSync::takes(const QString& path) const { return scopeNow().has_value() && isDeskPath(path); }

QString DeskSync::k(const DeskScope& scope, const QString& name) const {
    QString base = QStringLiteral("desk.") + QString::number(scope.place) + u'.';
    if (!scope.user.isEmpty()) {
        // The user's tag: a digest, so no id is written into key names.
        const QByteArray d = QCryptographicHash::hash(scope.user.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
        base += u'u' + QString::fromLatin1(d) + u'.';
    }
    return base + name;
}

QString DeskSync::blobName(const DeskScope& scope, const QString& hash) const {
    QString base = QStringLiteral("desk-") + QString::number(scope.place) + u'-';
    if (!scope.user.isEmpty()) {
        const QByteArray d = QCryptographicHash::hash(scope.user.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
        base += u'u' + QString::fromLatin1(d) + u'-';
    }
    return base + hash;
}

std::optional<QString> DeskSync::keyOf(const QString& name) const {
    const auto s = scopeNow();
    if (!s) return std::nullopt;
    return k(*s, name);
}

DeskSync::ListenerId DeskSync::addListener(std::function<void()> fn) {
    const ListenerId id = nextListener_++;
    listeners_.emplace(id, std::move(fn));
    return id;
}

void DeskSync::removeListener(ListenerId id) { listeners_.erase(id); }

void DeskSync::notify() {
    const auto copy = listeners_;
    for (const auto& [id, fn] : copy)
        if (fn) fn();
}

void DeskSync::ok() {
    lastOk_ = clock_.now();
    if (offline_) {
        offline_ = false;
        notify();
    }
}

void DeskSync::fail() {
    lastFail_ = clock_.now();
    if (!offline_) {
        offline_ = true;
        notify();
    }
}

bool DeskSync::failedLately() const {
    if (!lastFail_) return false;
    if (lastOk_ && *lastOk_ >= *lastFail_) return false;
    return clock_.now() - *lastFail_ < desk_sync_impl::kLately;
}

// ---- state of a scope --------------------------------------------------------------

std::shared_ptr<DeskSync::State> DeskSync::ensure() {
    const auto scope = scopeNow();
    if (!scope) return nullptr;
    if (st_ && st_->scope == *scope) return st_;
    if (st_ && st_->saveLater) requestSave(st_);  // the state left keeps what it changed
    auto s = std::make_shared<State>();
    s->scope = *scope;
    // Writes are kept only for a known user: a queue stored without one is
    // never sent, whoever is signed in.
    if (!scope->user.isEmpty()) {
        if (const auto out = kv_.getJson(k(*scope, QStringLiteral("out"))); out && out->is_array()) {
            for (const auto& e : *out) {
                auto w = DeskOut::of(e);
                if (!w || !desk_sync_impl::validStored(*w) || s->byId.contains(w->id)) {
                    ++s->dropped;
                    continue;
                }
                s->push(std::move(*w));
            }
        }
        if (const auto tried = kv_.getJson(k(*scope, QStringLiteral("tried"))); tried && tried->is_array())
            for (const auto& e : *tried)
                if (e.is_string())
                    if (const QString id = desk_sync_impl::textOf(e); s->byId.contains(id)) s->maySent.insert(id);
    }
    if (const auto ids = kv_.getJson(k(*scope, QStringLiteral("ids"))); ids && ids->is_object())
        for (auto it = ids->begin(); it != ids->end(); ++it) {
            const auto key = deskParseInt(rt::toQString(it.key()));
            const auto value = desk_sync_impl::intOf(it.value());
            if (key && value) s->idMap[*key] = *value;
        }
    if (const auto sent = kv_.getJson(k(*scope, QStringLiteral("sent"))); sent && sent->is_array())
        for (const auto& e : *sent)
            if (auto r = DeskSent::of(e)) s->sent.push_back(State::SentSlot{std::move(*r), QString()});
    if (const auto t = kv_.getString(k(*scope, QStringLiteral("temp"))))
        if (const auto v = deskParseInt(t->trimmed())) {
            s->tempCounter = *v;
            s->savedTemp = *v;
        }
    // The counter never gives an id again that a stored write or map still holds.
    for (const auto& [seq, slot] : s->outbox)
        if (slot.w.temp && *slot.w.temp <= s->tempCounter) s->tempCounter = *slot.w.temp;
    for (const auto& [temp, id] : s->idMap)
        if (temp <= s->tempCounter) s->tempCounter = temp;
    // Nothing to write back unless writes were refused: then the next save
    // stores the queue without them.
    s->outDirty = s->dropped > 0;
    s->idsDirty = s->sentDirty = s->triedDirty = false;
    if (s->dropped > 0)
        qWarning("desk: %d stored writes were not valid desk writes and were dropped", s->dropped);
    st_ = s;
    return s;
}

bool DeskSync::current(const std::shared_ptr<State>& s) const {
    if (!s || st_ != s) return false;
    const auto scope = scopeNow();
    return scope && *scope == s->scope;
}

KvEntries DeskSync::stateEntries(State& s) const {
    // Prune the sent list: unseen notes stay, of the rest the newest 30.
    std::size_t plain = 0;
    for (auto it = s.sent.begin(); it != s.sent.end();) {
        const bool keep = (it->r.hasNotes() && !it->r.seen) || plain++ < desk_sync_impl::kSentKeep;
        if (keep) {
            ++it;
        } else {
            it = s.sent.erase(it);
            s.sentDirty = true;
        }
    }
    // Only what changed is written; each record's text is made once and
    // then joined: the array is the same text a dump of the whole would give.
    // The counter goes first: a crash between the entries never lets a stored
    // temporary id be given again. The preferences store writes all or none.
    KvEntries entries;
    if (s.savedTemp != s.tempCounter) {
        entries.emplace_back(k(s.scope, QStringLiteral("temp")), QString::number(s.tempCounter));
        s.savedTemp = s.tempCounter;
    }
    if (s.idsDirty) {
        // {"-1002":88,"-1001":87}: numbers only, so written directly.
        QString ids;
        ids.reserve(qsizetype(s.idMap.size()) * 16 + 2);
        ids += u'{';
        for (const auto& [temp, id] : s.idMap) {
            if (ids.size() > 1) ids += u',';
            ids += u'"' + QString::number(temp) + QStringLiteral("\":") + QString::number(id);
        }
        ids += u'}';
        entries.emplace_back(k(s.scope, QStringLiteral("ids")), ids);
    }
    if (s.outDirty) {
        std::vector<const QString*> parts;
        parts.reserve(s.outbox.size());
        for (auto& [seq, slot] : s.outbox) {
            if (slot.text.isEmpty()) slot.text = desk_sync_impl::storedText(slot.w);
            parts.push_back(&slot.text);
        }
        entries.emplace_back(k(s.scope, QStringLiteral("out")), desk_sync_impl::jsonArrayOf(parts));
    }
    if (s.sentDirty) {
        std::vector<const QString*> parts;
        for (std::size_t i = 0; i < s.sent.size() && i < desk_sync_impl::kSentStored; ++i) {
            auto& e = s.sent[i];
            if (e.text.isEmpty()) e.text = rt::dumpJsonText(e.r.toJson());
            parts.push_back(&e.text);
        }
        entries.emplace_back(k(s.scope, QStringLiteral("sent")), desk_sync_impl::jsonArrayOf(parts));
    }
    if (s.triedDirty) {
        // ["id",...]: the ids the desk gives need no escaping, so they are
        // written directly; any other goes through the JSON writer.
        QString tried;
        tried.reserve(qsizetype(s.maySent.size() + s.claimed.size()) * 40 + 2);
        tried += u'[';
        auto add = [&tried](const QString& id) {
            if (tried.size() > 1) tried += u',';
            const bool plain = std::all_of(id.begin(), id.end(), [](QChar c) {
                return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
            });
            if (plain)
                tried += u'"' + id + u'"';
            else
                tried += rt::dumpJsonText(rt::fromQString(id));
        };
        for (const QString& id : s.maySent) add(id);
        for (const QString& id : s.claimed)
            if (!s.maySent.count(id)) add(id);
        tried += u']';
        entries.emplace_back(k(s.scope, QStringLiteral("tried")), tried);
    }
    s.outDirty = s.idsDirty = s.sentDirty = s.triedDirty = false;
    return entries;
}

rt::SharedFuture<void> DeskSync::requestSave(std::shared_ptr<State> s) {
    // One save runs at a time per desk state. Every change made while it
    // runs is taken by one more round of the same run (group commit), so the
    // returned run always ends with a save that holds the caller's change,
    // and no more than one round starts in one turn of the event loop.
    s->saveLater = false;
    if (s->saveRun.valid() && !s->saveRun.isDone()) {
        s->saveAgain = true;
        return s->saveRun;
    }
    s->saveRun = rt::SharedFuture<void>::start(saveLoop(s));
    return s->saveRun;
}

void DeskSync::saveSoon(const std::shared_ptr<State>& s) {
    // A change nobody waits for goes with the next save: one that runs or
    // starts in this turn of the event loop (a write accepted now, say), else
    // one of its own at the next turn. So a write queued right after a pass
    // is stored with one save, not behind the pass's own.
    if (s->saveRun.valid() && !s->saveRun.isDone()) {
        s->saveAgain = true;
        return;
    }
    if (s->saveLater) return;
    s->saveLater = true;
    std::weak_ptr<State> weak = s;
    QTimer::singleShot(0, &turn_, [this, weak] {
        if (const auto st = weak.lock(); st && st->saveLater) requestSave(st);
    });
}

rt::Task<void> DeskSync::saveLoop(std::shared_ptr<State> s) {
    const rt::LiveToken token = live_.token();
    KvStore* kv = &kv_;
    BlobStore* blobs = &blobs_;
    do {
        if (!token) co_return;
        s->saveAgain = s->saveLater = false;
        // Everything is taken now, before the first wait.
        KvEntries entries = stateEntries(*s);
        for (auto& e : s->pendingEntries) entries.push_back(std::move(e));
        s->pendingEntries.clear();
        if (s->cidxDirty && s->cidx) {
            entries.emplace_back(k(s->scope, QStringLiteral("cidx")), rt::dumpJsonText(*s->cidx));
            s->cidxDirty = false;
        }
        s->sinceSave.start();
        auto blobsNow = std::move(s->pendingBlobs);
        s->pendingBlobs.clear();
        auto removes = std::move(s->pendingRemoves);
        s->pendingRemoves.clear();
        // The entries the cache index let go are emptied in the same
        // transaction (an empty entry reads as absent) and removed afterwards,
        // apart from the save: one transaction per save, not per entry.
        for (const auto& [key, blob] : removes) entries.emplace_back(key, QString());
        // Large answers first, then the state with the cache entries in one
        // transaction.
        try {
            for (auto& [name, bytes] : blobsNow) {
                auto b = blobs->write(name, std::move(bytes));
                co_await std::move(b);
            }
            if (!entries.empty()) {
                auto t = kv->setAll(std::move(entries));
                co_await std::move(t);
            }
        } catch (...) {
            // Not written: the next save writes all of the state again.
            if (token) s->allDirty();
            throw;
        }
        if (!removes.empty() && token) rt::spawn(dropEmptied(s, std::move(removes)));
    } while (s->saveAgain);
}

rt::Task<void> DeskSync::dropEmptied(std::shared_ptr<State> s, std::vector<std::pair<QString, QString>> removes) {
    // Each removal is a transaction of its own: they wait while a pass runs
    // (its end starts them again) and go one at a time, so a replay never
    // waits behind a run of them and a queued write behind one at most.
    for (auto& r : removes) s->toDrop.push_back(std::move(r));
    if (s->dropping || s->passing > 0) co_return;
    const rt::LiveToken token = live_.token();
    KvStore* kv = &kv_;
    BlobStore* blobs = &blobs_;
    struct Dropping {
        State* s;
        ~Dropping() { s->dropping = false; }
    } dropping{s.get()};
    s->dropping = true;
    auto again = [&s](const QString& key, const QString& blob) {
        // Stored again meanwhile, or about to be: left alone.
        return std::any_of(s->pendingEntries.begin(), s->pendingEntries.end(),
                           [&](const auto& e) { return e.first == key; }) ||
               std::any_of(s->pendingBlobs.begin(), s->pendingBlobs.end(),
                           [&](const auto& b) { return b.first == blob; });
    };
    while (!s->toDrop.empty() && s->passing == 0) {
        if (!token) co_return;
        const auto [key, blob] = std::move(s->toDrop.front());
        s->toDrop.pop_front();
        const auto now = kv->getString(key);
        if (!now || !now->isEmpty() || again(key, blob)) continue;
        auto r = kv->remove(key);
        co_await std::move(r);
        if (!token) co_return;
        if (blob.isEmpty() || kv->getString(key) || again(key, blob)) continue;
        auto b = blobs->write(blob, QByteArray());
        co_await std::move(b);
    }
}

rt::Task<void> DeskSync::settle() {
    const auto s = ensure();
    if (!s) co_return;
    if (s->saveLater) requestSave(s);
    while (s->saveRun.valid() && !s->saveRun.isDone()) {
        auto run = s->saveRun;
        co_await run;
    }
}

rt::Task<void> DeskSync::save(std::shared_ptr<State> s) {
    auto run = requestSave(std::move(s));
    co_await run;
}

// ---- views --------------------------------------------------------------------------

std::vector<DeskOut> DeskSync::items() {
    std::vector<DeskOut> out;
    if (const auto s = ensure()) {
        out.reserve(s->outbox.size());
        for (const auto& [seq, slot] : s->outbox) out.push_back(slot.w);
    }
    return out;
}

int DeskSync::waiting() {
    int n = 0;
    if (const auto s = ensure())
        for (const auto& [seq, slot] : s->outbox) n += slot.w.waits() ? 1 : 0;
    return n;
}

int DeskSync::refused() {
    int n = 0;
    if (const auto s = ensure())
        for (const auto& [seq, slot] : s->outbox) n += slot.w.waits() ? 0 : 1;
    return n;
}

int DeskSync::droppedStored() {
    const auto s = ensure();
    return s ? s->dropped : 0;
}

std::vector<DeskSent> DeskSync::sent() {
    std::vector<DeskSent> out;
    if (const auto s = ensure())
        for (const auto& e : s->sent) out.push_back(e.r);
    return out;
}

int DeskSync::clashes() {
    int n = 0;
    if (const auto s = ensure())
        for (const auto& e : s->sent) n += (e.r.hasNotes() && !e.r.seen) ? 1 : 0;
    return n;
}

const std::map<qint64, qint64>& DeskSync::idMap() const {
    static const std::map<qint64, qint64> empty;
    return st_ ? st_->idMap : empty;
}

// ---- temporary ids -------------------------------------------------------------------

qint64 DeskSync::mapId(qint64 id) const { return st_ ? st_->mapId(id) : id; }

QString DeskSync::mapPath(const QString& path) const { return st_ ? st_->mapPath(path) : path; }

bool DeskSync::tempIn(const QString& path) {
    bool found = false;
    desk_sync_impl::eachTemp(path, [&](qsizetype, qsizetype) { found = true; });
    return found;
}

rt::Json DeskSync::mapBody(const rt::Json& value, const std::string& key, const State& s) const {
    if (value.is_object()) {
        rt::Json out = rt::Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::string name = it.key();
            if (const auto neg = desk_sync_impl::negKey(name)) name = std::to_string(s.mapId(*neg));
            out[name] = mapBody(it.value(), it.key(), s);
        }
        return out;
    }
    if (value.is_array()) {
        rt::Json out = rt::Json::array();
        for (const auto& e : value) out.push_back(mapBody(e, key, s));
        return out;
    }
    if (desk_sync_impl::idKey(key))
        if (const auto v = desk_sync_impl::intOf(value); v && *v < 0) return s.mapId(*v);
    return value;
}

std::set<qint64> DeskSync::unmade(const State& s, const QString& path, const rt::Json& body) const {
    std::set<qint64> out;
    desk_sync_impl::eachTemp(path, [&](qsizetype from, qsizetype end) {
        if (const auto v = deskParseInt(path.mid(from, end - from)); v && !s.idMap.count(*v)) out.insert(*v);
    });
    std::function<void(const rt::Json&, const std::string&)> walk = [&](const rt::Json& v, const std::string& key) {
        if (v.is_object()) {
            for (auto i = v.begin(); i != v.end(); ++i) {
                if (const auto neg = desk_sync_impl::negKey(i.key()); neg && !s.idMap.count(*neg)) out.insert(*neg);
                walk(i.value(), i.key());
            }
        } else if (v.is_array()) {
            for (const auto& e : v) walk(e, key);
        } else if (desk_sync_impl::idKey(key)) {
            if (const auto n = desk_sync_impl::intOf(v); n && *n < 0 && !s.idMap.count(*n)) out.insert(*n);
        }
    };
    walk(body, std::string());
    return out;
}

// ---- the entry -----------------------------------------------------------------------

rt::Task<rt::Json> DeskSync::call(QByteArray method, QString path, std::optional<rt::Json> body,
                                  std::optional<ApiQuery> query) {
    auto t = callIn(RunContext{}, std::move(method), std::move(path), std::move(body), std::move(query));
    co_return co_await std::move(t);
}

rt::Task<rt::Json> DeskSync::callIn(RunContext run, QByteArray method, QString path, std::optional<rt::Json> body,
                                    std::optional<ApiQuery> query) {
    auto s = ensure();
    if (!s) throw DeskNeedsNet();
    if (method == "GET") {
        auto t = read(s, std::move(run), std::move(path), std::move(query));
        co_return co_await std::move(t);
    }
    // The write runs as work of the desk layer, not of the caller: a screen
    // that is closed while it waits loses nothing.
    auto f = rt::SharedFuture<rt::Json>::start(write(s, std::move(run), std::move(method), std::move(path),
                                                     std::move(body)));
    co_return co_await f;
}

// ---- write path --------------------------------------------------------------------------

rt::Task<rt::Json> DeskSync::write(std::shared_ptr<State> s, RunContext run, QByteArray method, QString path,
                                   std::optional<rt::Json> body) {
    const rt::LiveToken token = live_.token();
    const DeskRoute* route = deskRoute(QString::fromLatin1(method), path);
    // Without a known user nothing is queued: the write goes out now or
    // needs the network.
    if (s->scope.user.isEmpty()) route = nullptr;
    const rt::Json rawBody = body ? *body : rt::Json(nullptr);

    if (!route) {
        const QString mapped = s->mapPath(path);
        if (tempIn(mapped)) throw DeskNeedsNet();
        if (!unmade(*s, path, rawBody).empty()) throw DeskNeedsNet();
        ApiHeaders headers{
            {QStringLiteral("Idempotency-Key"), run.writeKey.isEmpty() ? desk_sync_impl::uuid() : run.writeKey}};
        std::optional<rt::Json> mappedBody;
        if (body) mappedBody = mapBody(*body, std::string(), *s);
        bool down = false;
        rt::Json answer;
        try {
            auto t = send_(method, mapped, std::move(mappedBody), std::move(headers), std::nullopt, std::nullopt);
            answer = co_await std::move(t);
        } catch (const ApiException&) {
            throw;
        } catch (const NetworkException&) {
            down = true;
        }
        if (!token) throw desk_sync_impl::placeChanged();
        if (down) {
            fail();
            throw DeskNeedsNet();
        }
        ok();
        co_return answer;
    }

    // A route: the write may wait.
    {
        auto t = local(s, route->kind(), path, rawBody);
        auto answer = co_await std::move(t);
        if (!token) throw desk_sync_impl::placeChanged();
        if (answer) co_return std::move(*answer);
    }

    DeskOut w;
    w.method = QString::fromLatin1(method);
    w.path = path;
    w.kind = route->kind();
    w.body = rawBody.is_object() ? rawBody : rt::Json::object();
    if (route->creates() || route->keyed()) {
        const auto ck = w.body.find("client_key");
        if (ck == w.body.end() || ck->is_null()) w.body["client_key"] = rt::fromQString(desk_sync_impl::uuid());
    }
    if (route->edits() && !w.body.contains("seen")) {
        if (const auto ap = deskAnswerPath(w, [&](const QString& p) { return s->mapPath(p); })) {
            auto t = cached(s, cacheKey(*ap, {}));
            const auto c = co_await std::move(t);
            if (!token || !current(s)) throw desk_sync_impl::placeChanged();
            if (c && desk_sync_impl::at(c->answer, "updatedAt").is_string()) w.body["seen"] = desk_sync_impl::at(c->answer, "updatedAt");
        }
    }
    if (!current(s)) throw desk_sync_impl::placeChanged();
    w.id = desk_sync_impl::uuid();
    w.key = desk_sync_impl::uuid();
    w.at = clock_.now();
    if (route->creates() || route->keyed() || w.kind == u"job.line") w.temp = --s->tempCounter;
    const QString id = w.id;
    s->push(w);
    callers_[id] = run;
    // The replay is tried at once: the writes it may send are stored as
    // claimed with the write itself, in one save.
    s->claimAll();

    std::exception_ptr saveFailure;
    try {
        auto t = save(s);
        co_await std::move(t);
    } catch (...) {
        saveFailure = std::current_exception();
    }
    if (!token) throw desk_sync_impl::placeChanged();
    if (saveFailure) {
        // Not stored, so not sent either: the caller learns that nothing was saved.
        s->remove(id);
        callers_.erase(id);
        std::rethrow_exception(saveFailure);
    }
    notify();

    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!current(s)) break;
        const DeskOut* now = s->find(id);
        if (!now || !now->waits() || pending_.count(id) || (attempt > 0 && offline_) || run.callerGone()) break;
        auto pass = flush();
        bool broken = false;
        try {
            co_await pass;
        } catch (...) {
            broken = true;  // the write stays queued; the pass's failure is not this write's
        }
        if (!token) throw desk_sync_impl::placeChanged();
        if (broken) break;
    }

    callers_.erase(id);
    if (const auto it = pending_.find(id); it != pending_.end()) {
        Outcome outcome = std::move(it->second);
        pending_.erase(it);
        if (auto* e = std::get_if<ApiException>(&outcome)) throw *e;
        co_return std::get<rt::Json>(std::move(outcome));
    }
    // Still queued: answered locally from now on.
    if (!current(s)) throw DeskQueued();
    DeskOut copy = w;
    if (DeskOut* q = s->quiet(id)) {
        // The write is stored already, and stored as one nobody waits for:
        // the flag needs no save.
        q->offline = true;
        copy = *q;
        notify();
    }
    auto t = answerOf(s, copy);
    auto answer = co_await std::move(t);
    if (!token) throw desk_sync_impl::placeChanged();
    if (answer) co_return std::move(*answer);
    throw DeskQueued();
}

// ---- replay --------------------------------------------------------------------------------

rt::SharedFuture<void> DeskSync::flush() {
    auto s = ensure();
    if (running_.valid() && !running_.isDone()) return running_;
    if (!s) return rt::SharedFuture<void>::start([]() -> rt::Task<void> { co_return; }());
    running_ = rt::SharedFuture<void>::start(flushLoop(s));
    return running_;
}

std::optional<rt::Instant> DeskSync::backoffUntil(const State& s, const QString& writeId) const {
    const auto it = s.backoff.find(writeId);
    if (it == s.backoff.end()) return std::nullopt;
    return it->second.next;
}

rt::Task<void> DeskSync::flushLoop(std::shared_ptr<State> s) {
    const rt::LiveToken token = live_.token();
    struct Passing {
        State* s;
        bool on = true;
        void end() {
            if (on) --s->passing;
            on = false;
        }
        ~Passing() { end(); }
    } passing{s.get()};
    ++s->passing;
    bool changed = false;
    bool dirty = false;
    // Each write goes out at most once per pass, whatever the queue holds.
    QSet<QString> sentThisPass;
    bool marked = false;  // writes became possibly sent in this pass

    auto saveNow = [this, s, token]() -> rt::Task<void> {
        auto t = save(s);
        co_await std::move(t);
        if (token) notify();
    };
    // The pass ends once what it changed is on the disk. Claims of writes it
    // did not send are let go, and stored so by the next save, not waited for.
    auto settle = [this, s, token]() -> rt::Task<void> {
        if (s->outDirty || s->idsDirty || s->sentDirty || !s->pendingEntries.empty() || s->cidxDirty)
            requestSave(s);
        if (s->saveRun.valid() && !s->saveRun.isDone()) {
            const auto run = s->saveRun;
            co_await run;
        }
        if (token && !s->claimed.empty()) {
            s->claimed.clear();
            s->triedDirty = true;
            saveSoon(s);
        }
    };

    while (true) {
        if (!token || !current(s)) co_return;
        // The next write to send, looked up afresh from the head of the queue.
        const DeskOut* next = nullptr;
        for (auto& [seq, slot] : s->outbox) {
            const DeskOut& w = slot.w;
            if (!w.waits() || sentThisPass.contains(w.id)) continue;
            const auto needs = unmade(*s, w.path, w.body);
            bool orphan = false;
            for (const qint64 t : needs)
                if (!s->makes(t)) orphan = true;
            if (orphan) {
                DeskOut& o = s->change(slot);
                o.state = QStringLiteral("refused");
                o.code = QStringLiteral("depends");
                o.message.reset();
                changed = dirty = true;
                continue;
            }
            if (!needs.empty()) continue;
            next = &w;
            break;
        }
        if (!next) break;
        // A write that keeps failing for a passing reason waits out its back-off;
        // the writes behind it wait too, so the queue keeps its order.
        if (const auto until = backoffUntil(*s, next->id); until && clock_.now() < *until) break;
        const QString id = next->id;
        if (!next->offline) {
            const auto c = callers_.find(id);
            if (c != callers_.end() && c->second.callerGone()) s->quiet(id)->offline = true;
        }
        // A write that a later one may change in the queue (it has a
        // temporary id) is stored as possibly sent before it goes out, so
        // such a change is never made only here once it may be on the server.
        // One stored claim covers every such write now waiting, so a pass
        // waits for it once, not once per write.
        if (next->temp && !s->maySent.count(id) && !s->claimed.count(id)) {
            s->claimAll();
            dirty = true;
        }
        if (dirty) {
            dirty = false;
            auto t = saveNow();
            co_await std::move(t);
            if (!token || !current(s)) co_return;
            continue;  // look again: the queue may have changed meanwhile
        }
        const DeskOut w = *next;
        sentThisPass.insert(id);

        ApiHeaders headers{{QStringLiteral("Idempotency-Key"), w.key}};
        if (w.offline) headers.emplace_back(QStringLiteral("X-Offline-At"), rt::isoUtcFull(w.at));
        if (w.today) headers.emplace_back(QStringLiteral("X-Offline-Book-Today"), QStringLiteral("1"));
        std::optional<std::chrono::milliseconds> timeout;
        if (failedLately()) timeout = desk_sync_impl::kReplayTimeout;
        std::optional<rt::Json> answer;
        std::optional<ApiException> refusal;
        std::optional<NetworkException> down;
        std::exception_ptr other;
        try {
            auto t = send_(w.method.toLatin1(), s->mapPath(w.path), mapBody(w.body, std::string(), *s),
                           std::move(headers), std::nullopt, timeout);
            answer = co_await std::move(t);
        } catch (const ApiException& e) {
            refusal = e;
        } catch (const NetworkException& e) {
            down = e;
        } catch (...) {
            other = std::current_exception();
        }
        if (!token) co_return;
        // An answer for a workshop that is no longer shown is dropped: the
        // write stays stored under its own workshop and is sent again there
        // with the same key, so the server gives the same answer.
        if (!current(s)) co_return;
        // Unless the request never left or the write is done, the server may
        // have it now.
        if (!answer && s->find(id) && !(down && desk_sync_impl::neverLeft(*down)) && !s->maySent.count(id)) {
            s->maySent.insert(id);
            s->triedDirty = marked = true;
        }

        if (answer) {
            ok();
            s->backoff.erase(id);
            changed = true;
            throughStore(s, w, *answer);
            continue;
        }
        if (down) {
            fail();
            break;
        }
        if (refusal) {
            ok();
            changed = dirty = true;
            DeskOut* q = s->change(id);
            if (!q) continue;
            if (!q->offline) {
                const auto c = callers_.find(id);
                if (c != callers_.end() && c->second.callerGone()) q->offline = true;
            }
            // A success status means the write was done even when its answer
            // could not be read: it keeps waiting under the same key, and the
            // next send gets the server's stored answer.
            const bool applied = desk_sync_impl::appliedUnread(*refusal);
            if (!q->offline && !applied) {
                s->remove(id);
                s->backoff.erase(id);
                pending_.insert_or_assign(id, Outcome(*refusal));
                continue;
            }
            q->code = refusal->code();
            q->message = refusal->message().isEmpty() || refusal->message() == refusal->code()
                             ? std::nullopt
                             : std::optional<QString>(refusal->message());
            q->reason.reset();
            if (const auto& b = refusal->body(); b && b->is_object()) {
                const rt::Json& r = desk_sync_impl::at(desk_sync_impl::at(*b, "error"), "reason");
                if (r.is_string()) q->reason = desk_sync_impl::textOf(r);
            }
            const int st = refusal->status();
            if (applied || st == 401 || st == 408 || st == 429 || st >= 500 || refusal->code() == u"idempotency_busy") {
                auto& b = s->backoff[id];
                b.fails += 1;
                auto wait = desk_sync_impl::kBackoffFirst * (1LL << std::min(b.fails - 1, 10));
                if (wait > desk_sync_impl::kBackoffMost) wait = desk_sync_impl::kBackoffMost;
                b.next = clock_.now() + std::chrono::duration_cast<rt::Micros>(wait);
                break;
            }
            q->state = QStringLiteral("refused");
            s->backoff.erase(id);
            continue;
        }
        if (other) {
            if (dirty) {
                auto t = saveNow();
                co_await std::move(t);
            }
            if (token) {
                auto t = settle();
                co_await std::move(t);
            }
            std::rethrow_exception(other);
        }
    }

    if (dirty || marked) {
        auto t = saveNow();
        co_await std::move(t);
        if (!token || !current(s)) co_return;
    }
    {
        auto t = settle();
        co_await std::move(t);
        if (!token || !current(s)) co_return;
    }
    passing.end();
    if (!s->toDrop.empty()) rt::spawn(dropEmptied(s, {}));
    if (offline_ && !changed && !s->anyWaiting()) {
        bool down = false;
        try {
            auto t = send_("GET", QStringLiteral("/shop"), std::nullopt, ApiHeaders{}, std::nullopt,
                           std::chrono::milliseconds(desk_sync_impl::kProbeTimeout));
            co_await std::move(t);
        } catch (const ApiException&) {
        } catch (const NetworkException&) {
            down = true;
        }
        if (!token) co_return;
        if (down)
            fail();
        else
            ok();
    }
    if (!offline_ && current(s)) {
        auto t = flushLiveIn(s);
        co_await std::move(t);
    }
}

void DeskSync::through(State& s, const DeskOut& w, const rt::Json& answer) {
    const DeskRoute* route = deskRoute(w.method, w.path);
    if (w.temp && route && route->creates())
        if (const auto id = desk_sync_impl::intOf(desk_sync_impl::at(answer, "id"))) {
            s.idMap[*w.temp] = *id;
            s.idsDirty = true;
        }
    auto mapper = [&s](const QString& p) { return s.mapPath(p); };
    std::optional<QString> path = deskAnswerPath(w, mapper);
    if (path) path = s.mapPath(*path);
    const rt::Json& updated = desk_sync_impl::at(answer, "updatedAt");
    if (updated.is_string() && path) {
        // Only the writes that carry "seen" are looked at, not the whole queue.
        for (const quint64 seq : s.withSeen) {
            auto& slot = s.outbox.at(seq);
            const DeskOut& o = slot.w;
            if (o.id == w.id || !o.waits() || !o.body.is_object() || !o.body.contains("seen")) continue;
            auto op = deskAnswerPath(o, mapper);
            if (op) op = s.mapPath(*op);
            if (op == path) s.change(slot).body["seen"] = updated;
        }
    }
    DeskSent r;
    r.id = w.id;
    r.kind = w.kind;
    r.body = w.body;
    r.at = w.at;
    r.sentAt = clock_.now();
    if (w.temp && desk_sync_impl::at(answer, "no").is_string()) r.no = desk_sync_impl::textOf(desk_sync_impl::at(answer, "no"));
    if (w.offline)
        if (const rt::Json& sync = desk_sync_impl::at(answer, "sync"); sync.is_array())
            for (const auto& n : sync)
                if (n.is_object()) r.notes.push_back(n);
    s.addSent(std::move(r));
    s.remove(w.id);
    if (!w.offline) pending_.insert_or_assign(w.id, Outcome(answer));
}

void DeskSync::throughStore(const std::shared_ptr<State>& s, const DeskOut& w, const rt::Json& answer) {
    through(*s, w, answer);
    std::optional<QString> path = deskAnswerPath(w, [&s](const QString& p) { return s->mapPath(p); });
    if (path) path = s->mapPath(*path);
    if (path && !path->contains(QStringLiteral("/-")) &&
        (*path != u"/shop/cash" ||
         (desk_sync_impl::at(answer, "isToday").is_boolean() && desk_sync_impl::at(answer, "isToday").get<bool>())))
        stage(*s, cacheKey(*path, {}), answer);
    // Saved while the pass goes on, without waiting for the disk before the
    // next send, and at the end of the pass: a crash finds the write stored
    // as sent, or still queued under the same key (the server then gives the
    // first answer again), never sent twice under a new one. A long pass
    // saves at most once per kReplaySaveGap, so the queue is not written
    // again for every write it sends.
    const bool saving = s->saveRun.valid() && !s->saveRun.isDone();
    if (!saving && (!s->sinceSave.isValid() || s->sinceSave.elapsed() >= desk_sync_impl::kReplaySaveGap.count()))
        requestSave(s);
    notify();
}

rt::Task<void> DeskSync::retry(QString writeId) {
    auto s = ensure();
    if (!s) co_return;
    const DeskOut* found = s->find(writeId);
    // Only a refused write is sent again under a new key; one that still
    // waits may have reached the server already and keeps its key.
    if (!found || found->waits()) co_return;
    DeskOut* w = s->change(writeId);
    w->key = desk_sync_impl::uuid();
    w->state = QStringLiteral("wait");
    if (w->code == u"car_open") {
        rt::Json b = w->b();
        b["again"] = true;
        w->body = std::move(b);
    }
    if (w->reason == u"day_closed") w->today = true;
    w->code.reset();
    w->message.reset();
    w->reason.reset();
    s->backoff.erase(writeId);
    if (w->temp) {
        const qint64 temp = *w->temp;
        for (auto& [seq, slot] : s->outbox) {
            const DeskOut& o = slot.w;
            if (!o.waits() && o.code == u"depends" && unmade(*s, o.path, o.body).count(temp)) {
                DeskOut& back = s->change(slot);
                back.state = QStringLiteral("wait");
                back.code.reset();
            }
        }
    }
    const rt::LiveToken token = live_.token();
    {
        auto t = save(s);
        co_await std::move(t);
    }
    if (!token) co_return;
    notify();
    auto pass = flush();
    co_await pass;
}

rt::Task<void> DeskSync::discard(QString writeId) {
    auto s = ensure();
    if (!s) co_return;
    s->remove(writeId);
    s->backoff.erase(writeId);
    const rt::LiveToken token = live_.token();
    {
        auto t = save(s);
        co_await std::move(t);
    }
    if (!token) co_return;
    notify();
    auto pass = flush();
    co_await pass;
}

rt::Task<void> DeskSync::seenNote(QString writeId) {
    auto s = ensure();
    if (!s) co_return;
    for (auto& e : s->sent)
        if (e.r.id == writeId) {
            e.r.seen = true;
            e.text.clear();
            s->sentDirty = true;
        }
    const rt::LiveToken token = live_.token();
    auto t = save(s);
    co_await std::move(t);
    if (token) notify();
}

// ---- live-data rows ----------------------------------------------------------------------

QString DeskSync::liveKey(qint64 job, qint64 session) {
    const auto s = scopeNow();
    const DeskScope scope = s ? *s : DeskScope{};
    return k(scope, QStringLiteral("live.%1.%2").arg(job).arg(session));
}

void DeskSync::holdLive(const QString& key) { heldLive_.insert(key); }
void DeskSync::releaseLive(const QString& key) { heldLive_.remove(key); }

rt::Task<void> DeskSync::flushLive() {
    auto s = ensure();
    if (!s) co_return;
    auto t = flushLiveIn(s);
    co_await std::move(t);
}

rt::Task<void> DeskSync::flushLiveIn(std::shared_ptr<State> s) {
    const rt::LiveToken token = live_.token();
    const QString prefix = k(s->scope, QStringLiteral("live."));
    QStringList keys;
    for (const QString& key : kv_.keys())
        if (key.startsWith(prefix)) keys.append(key);
    for (const QString& key : keys) {
        if (!token || !current(s)) co_return;
        if (heldLive_.contains(key)) continue;  // still being recorded
        const QStringList parts = key.mid(prefix.size()).split(u'.');
        const auto job = parts.size() >= 2 ? deskParseInt(parts[0]) : std::nullopt;
        const auto session = parts.size() >= 2 ? deskParseInt(parts[1]) : std::nullopt;
        if (!job || !session) {
            auto r = kv_.remove(key);
            co_await std::move(r);
            continue;
        }
        rt::Json rows = rt::Json::array();
        if (const auto stored = kv_.getJson(key); stored && stored->is_array())
            for (const auto& row : *stored) {
                if (!row.is_array()) continue;
                rt::Json clean = rt::Json::array();
                for (const auto& v : row) clean.push_back(v.is_number() ? v : rt::Json(nullptr));
                rows.push_back(std::move(clean));
            }
        auto mark = [](const rt::Json& row) -> double {
            if (row.empty() || !row[0].is_number()) return 0;
            return row[0].get<double>();
        };
        int stalls = 0;
        bool removeEntry = true;
        while (true) {
            if (heldLive_.contains(key)) {
                removeEntry = false;
                break;
            }
            const bool last = qsizetype(rows.size()) <= desk_sync_impl::kLiveBatch;
            rt::Json batch = rt::Json::array();
            for (std::size_t i = 0; i < rows.size() && i < std::size_t(desk_sync_impl::kLiveBatch); ++i) batch.push_back(rows[i]);
            rt::Json body = rt::Json::object();
            body["rows"] = std::move(batch);
            if (last) body["end"] = true;
            ApiHeaders headers{{QStringLiteral("Idempotency-Key"), desk_sync_impl::uuid()}};
            // A job taken in offline was recorded under its temporary id.
            const QString path = QStringLiteral("/shop/jobs/%1/live/%2/samples").arg(s->mapId(*job)).arg(*session);
            rt::Json answer;
            bool down = false;
            bool refused = false;
            try {
                auto t = send_("POST", path, std::move(body), std::move(headers), std::nullopt, std::nullopt);
                answer = co_await std::move(t);
            } catch (const ApiException&) {
                refused = true;
            } catch (const NetworkException&) {
                down = true;
            }
            if (!token) co_return;
            if (down) {
                fail();
                co_return;
            }
            if (refused) break;
            qint64 lastT = -1;
            if (const rt::Json& l = desk_sync_impl::at(answer, "lastT"); l.is_number())
                lastT = l.is_number_integer() ? l.get<qint64>() : qint64(l.get<double>());
            rt::Json left = rt::Json::array();
            for (const auto& row : rows)
                if (mark(row) > double(lastT)) left.push_back(row);
            const bool ended = desk_sync_impl::at(answer, "ended").is_boolean() && desk_sync_impl::at(answer, "ended").get<bool>();
            if (!last && !ended && !left.empty()) {
                // An answer that confirms nothing would bring the same rows back
                // again and again: three such batches end this run for the entry.
                if (left.size() == rows.size()) {
                    if (++stalls >= desk_sync_impl::kLiveStalls) {
                        removeEntry = false;
                        break;
                    }
                } else {
                    stalls = 0;
                }
                auto w = kv_.setJson(key, left);
                co_await std::move(w);
                if (!token) co_return;
                rows = std::move(left);
                continue;
            }
            break;
        }
        if (removeEntry) {
            auto r = kv_.remove(key);
            co_await std::move(r);
        }
    }
}

// ---- cache ------------------------------------------------------------------------------------

QString DeskSync::cacheKey(const QString& path, const DeskQuery& query) {
    if (query.empty()) return path;
    QStringList pairs;
    for (const auto& [name, value] : query) pairs.append(name + u'=' + value);
    return path + u'?' + pairs.join(u'&');
}

QString DeskSync::hashOf(const QString& key) {
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
}

bool DeskSync::kept(const QString& path) {
    return !path.contains(QStringLiteral("/live")) && !path.startsWith(QStringLiteral("/shop/find"));
}

bool DeskSync::hasBlob(const State& s, const QString& entry) const {
    // Only a marker ({"at":...,"blob":true}) says "blob": an entry holding an
    // answer is not read again to learn that it is none.
    auto marker = [](const QString& text) -> std::optional<rt::Json> {
        if (!text.contains(QStringLiteral("\"blob\""))) return rt::Json::object();
        return rt::tryParseJson(text);
    };
    std::optional<rt::Json> value;
    for (const auto& [n, v] : s.pendingEntries)
        if (n == entry) value = marker(v);
    if (!value)
        if (const auto stored = kv_.getString(entry)) value = marker(*stored);
    return value && value->is_object() && desk_sync_impl::at(*value, "blob").is_boolean() &&
           desk_sync_impl::at(*value, "blob").get<bool>();
}

void DeskSync::stage(State& s, const QString& key, rt::Json answer) {
    const QString hash = hashOf(key);
    const rt::Instant now = clock_.now();
    const QString when = desk_sync_impl::isoFixed(now);
    const QString entry = k(s.scope, QStringLiteral("c.") + hash);
    const QString text = rt::dumpJsonText(answer);
    // The entry {"at":"...","j":answer} or {"at":"...","blob":true}, joined
    // from the answer's text (the time needs no escaping): the same text a
    // dump of the object gives, without writing the answer twice.
    const bool inline_ = text.size() <= desk_sync_impl::kInlineLimit;
    QString value = QStringLiteral("{\"at\":\"") + when + u'"';
    if (inline_) {
        value += QStringLiteral(",\"j\":") + text + u'}';
    } else {
        s.pendingBlobs.emplace_back(blobName(s.scope, hash), text.toUtf8());
        value += QStringLiteral(",\"blob\":true}");
    }
    // An answer that fits the key-value store now clears the blob an earlier,
    // larger answer of the same page left behind.
    const bool wasBlob = hasBlob(s, entry);
    if (inline_ && wasBlob) s.pendingBlobs.emplace_back(blobName(s.scope, hash), QByteArray());
    std::erase_if(s.pendingRemoves, [&](const auto& r) { return r.first == entry; });
    std::erase_if(s.pendingEntries, [&](const auto& e) { return e.first == entry; });
    s.pendingEntries.emplace_back(entry, std::move(value));

    // The memory cache (of this scope's state only).
    auto& mem = s.memory;
    const auto it = std::find_if(mem.begin(), mem.end(), [&](const auto& e) { return e.first == key; });
    if (it != mem.end())
        it->second = DeskCached{now, std::move(answer)};
    else
        mem.emplace_back(key, DeskCached{now, std::move(answer)});
    if (mem.size() > desk_sync_impl::kMemoryEntries) mem.erase(mem.begin());

    // The cache index, kept in memory once read.
    const QString idxKey = k(s.scope, QStringLiteral("cidx"));
    if (!s.cidx) {
        s.cidx = kv_.getJson(idxKey).value_or(rt::Json::object());
        if (!s.cidx->is_object()) s.cidx = rt::Json::object();
    }
    rt::Json& idx = *s.cidx;
    idx[rt::toUtf8(hash)] = rt::fromQString(when);
    if (idx.size() > desk_sync_impl::kIndexMax) {
        std::vector<std::pair<std::string, std::string>> all;
        for (auto i = idx.begin(); i != idx.end(); ++i)
            all.emplace_back(i.value().is_string() ? i.value().get<std::string>() : std::string(), i.key());
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::size_t drop = idx.size() - desk_sync_impl::kIndexKeep;
        for (std::size_t i = 0; i < drop; ++i) {
            const QString h = rt::toQString(all[i].second);
            idx.erase(all[i].second);
            const QString gone = k(s.scope, QStringLiteral("c.") + h);
            // Only an entry whose answer lies in the blob store has a blob to clear.
            const QString blob = hasBlob(s, gone) ? blobName(s.scope, h) : QString();
            std::erase_if(s.pendingEntries, [&](const auto& e) { return e.first == gone; });
            s.pendingRemoves.emplace_back(gone, blob);
        }
    }
    // Written once per save, after the entries it names.
    s.cidxDirty = true;
}

rt::Task<void> DeskSync::store(std::shared_ptr<State> s, QString key, rt::Json answer) {
    stage(*s, key, std::move(answer));
    auto t = save(s);
    co_await std::move(t);
}

rt::Task<std::optional<DeskCached>> DeskSync::cached(std::shared_ptr<State> s, QString key) {
    for (const auto& [k2, c] : s->memory)
        if (k2 == key) co_return c;
    const QString hash = hashOf(key);
    const QString name = k(s->scope, QStringLiteral("c.") + hash);
    std::optional<rt::Json> entry;
    for (const auto& [n, v] : s->pendingEntries)
        if (n == name) entry = rt::tryParseJson(v);
    if (!entry) entry = kv_.getJson(name);
    if (!entry || !entry->is_object()) co_return std::nullopt;
    const rt::Json& when = desk_sync_impl::at(*entry, "at");
    if (!when.is_string()) co_return std::nullopt;
    const auto t = rt::parseIso(std::string_view(when.get_ref<const std::string&>()));
    if (!t) co_return std::nullopt;
    rt::Json answer;
    if (desk_sync_impl::at(*entry, "blob").is_boolean() && desk_sync_impl::at(*entry, "blob").get<bool>()) {
        std::optional<QByteArray> bytes;
        const QString blob = blobName(s->scope, hash);
        for (const auto& [n, b] : s->pendingBlobs)
            if (n == blob) bytes = b;
        if (!bytes) {
            auto r = blobs_.read(blob);
            bytes = co_await std::move(r);
        }
        if (!bytes || bytes->isEmpty()) co_return std::nullopt;
        auto parsed = rt::tryParseJson(*bytes);
        if (!parsed) co_return std::nullopt;
        answer = std::move(*parsed);
    } else {
        answer = desk_sync_impl::at(*entry, "j");
    }
    if (!answer.is_object()) co_return std::nullopt;
    co_return DeskCached{*t, std::move(answer)};
}

std::optional<rt::Json> DeskSync::overlayIn(const State& s, const QString& path, const DeskQuery& query,
                                            std::optional<rt::Json> answer) const {
    // The caller's answer is a copy already; the cached objects stay as stored.
    for (const auto& [seq, slot] : s.outbox)
        if (slot.w.waits()) answer = deskOverlay(*this, slot.w, path, query, std::move(answer));
    return answer;
}

std::optional<rt::Json> DeskSync::overlay(const QString& path, const DeskQuery& query,
                                          std::optional<rt::Json> answer) const {
    if (!st_) return answer;
    return overlayIn(*st_, path, query, std::move(answer));
}

// ---- read path ------------------------------------------------------------------------------

rt::Task<rt::Json> DeskSync::read(std::shared_ptr<State> s, RunContext run, QString path,
                                  std::optional<ApiQuery> query) {
    const rt::LiveToken token = live_.token();
    const QString mapped = s->mapPath(path);
    DeskQuery q;
    if (query)
        for (const auto& [name, value] : *query) q[name] = value;
    auto stale = [&run](rt::Instant t) {
        if (run.deskStale) run.deskStale->saw(t);
    };

    if (tempIn(mapped)) {
        if (auto made = overlayIn(*s, mapped, q, std::nullopt)) co_return std::move(*made);
        throw DeskNeedsNet();
    }
    if (s->anyWaiting() && !failedLately()) {
        auto pass = flush();
        try {
            co_await pass;
        } catch (...) {
            // The pass's own failure is not this read's; the read goes on.
        }
        if (!token || !current(s)) throw desk_sync_impl::placeChanged();
    }
    std::optional<std::chrono::milliseconds> timeout;
    if (failedLately()) timeout = desk_sync_impl::kReadTimeout;
    std::optional<rt::Json> answer;
    {
        bool down = false;
        try {
            auto t = send_("GET", mapped, std::nullopt, ApiHeaders{}, query ? std::optional<ApiQuery>(desk_sync_impl::toApi(q)) : std::nullopt,
                           timeout);
            answer = co_await std::move(t);
        } catch (const ApiException&) {
            throw;
        } catch (const NetworkException&) {
            down = true;
        }
        if (!token || !current(s)) throw desk_sync_impl::placeChanged();
        if (down)
            fail();
        else
            ok();
    }
    const QString key = cacheKey(mapped, q);
    if (answer) {
        if (kept(mapped)) {
            auto t1 = store(s, key, *answer);
            co_await std::move(t1);
            if (!token || !current(s)) throw desk_sync_impl::placeChanged();
            auto t2 = index(s, mapped, q, *answer);
            co_await std::move(t2);
            if (!token || !current(s)) throw desk_sync_impl::placeChanged();
        }
        if (auto o = overlayIn(*s, mapped, q, *answer)) co_return std::move(*o);
        co_return std::move(*answer);
    }
    {
        auto t = cached(s, key);
        auto c = co_await std::move(t);
        if (!token || !current(s)) throw desk_sync_impl::placeChanged();
        if (c) {
            stale(c->at);
            if (auto o = overlayIn(*s, mapped, q, c->answer)) co_return std::move(*o);
            co_return std::move(c->answer);
        }
    }
    {
        auto t = search(s, mapped, q);
        auto found = co_await std::move(t);
        if (!token || !current(s)) throw desk_sync_impl::placeChanged();
        if (found) {
            stale(found->at);
            if (auto o = overlayIn(*s, mapped, q, found->answer)) co_return std::move(*o);
            co_return std::move(found->answer);
        }
    }
    if (auto made = overlayIn(*s, mapped, q, std::nullopt)) co_return std::move(*made);
    throw NetworkException(QStringLiteral("offline"));
}

// ---- local index and offline search -------------------------------------------------------

QString DeskSync::plain(const rt::Json& value) {
    if (value.is_null()) return QString();
    QString t = value.is_string() ? desk_sync_impl::textOf(value) : rt::toQString(rt::dumpJson(value));
    t = t.toLower();
    for (QChar& c : t)
        if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669) c = QChar(u'0' + (c.unicode() - 0x0660));
    return t;
}

namespace desk_sync_impl {

rt::Json reduce(const rt::Json& row, std::initializer_list<const char*> fields) {
    rt::Json out = rt::Json::object();
    for (const char* f : fields)
        if (row.contains(f)) out[f] = row[f];
    return out;
}

const std::initializer_list<const char*>& itemFields() {
    static const std::initializer_list<const char*> f = {"id",    "kind",      "name", "brand",   "place",
                                                         "qty",   "currency",  "price", "wholesale", "cost",
                                                         "barcode", "sku",     "fits"};
    return f;
}

bool hasTerm(const rt::Json& row, const char* field, const QString& term) {
    const QString value = DeskSync::plain(at(row, field));
    if (value.contains(term)) return true;
    if (term.size() <= 3) return false;
    auto digits = [](const QString& t) {
        QString d;
        for (QChar c : t)
            if (c >= u'0' && c <= u'9') d += c;
        return d;
    };
    int run = 0;
    int best = 0;
    for (QChar c : term) {
        run = (c >= u'0' && c <= u'9') ? run + 1 : 0;
        best = std::max(best, run);
    }
    if (best < 4) return false;
    return digits(value).contains(digits(term));
}

}  // namespace desk_sync_impl

rt::Task<void> DeskSync::index(std::shared_ptr<State> s, QString path, DeskQuery query, rt::Json answer) {
    static const QRegularExpression onePage(QStringLiteral("^/shop/items/\\d+$"));
    QString name;
    std::vector<rt::Json> rows;
    auto dataRows = [&answer]() {
        std::vector<rt::Json> out;
        if (const rt::Json& d = desk_sync_impl::at(answer, "data"); d.is_array())
            for (const auto& r : d)
                if (r.is_object()) out.push_back(r);
        return out;
    };
    if (path == u"/shop/items" || path == u"/shop/pick/items" || path == u"/shop/purchases/items" ||
        path == u"/shop/items/count") {
        name = QStringLiteral("idx.items");
        for (const auto& r : dataRows()) rows.push_back(desk_sync_impl::reduce(r, desk_sync_impl::itemFields()));
    } else if (onePage.match(path).hasMatch()) {
        name = QStringLiteral("idx.items");
        rows.push_back(desk_sync_impl::reduce(answer, desk_sync_impl::itemFields()));
    } else if (path == u"/shop/pick/contacts" || path == u"/shop/contacts" || path == u"/shop/purchases/suppliers") {
        name = QStringLiteral("idx.people");
        QString kind;
        if (path == u"/shop/purchases/suppliers")
            kind = QStringLiteral("supplier");
        else if (const auto it = query.find(QStringLiteral("kind")); it != query.end())
            kind = it->second;
        else if (desk_sync_impl::at(answer, "kind").is_string())
            kind = desk_sync_impl::textOf(desk_sync_impl::at(answer, "kind"));
        else
            kind = QStringLiteral("customer");
        for (const auto& r : dataRows()) {
            rt::Json p = rt::Json::object();
            p["id"] = desk_sync_impl::at(r, "id");
            p["name"] = desk_sync_impl::at(r, "name");
            p["phone"] = desk_sync_impl::at(r, "phone");
            p["price"] = desk_sync_impl::at(r, "price");
            p["kind"] = rt::fromQString(kind);
            rows.push_back(std::move(p));
        }
    } else if (path == u"/shop/pick/cars") {
        name = QStringLiteral("idx.cars");
        rows = dataRows();
    } else {
        co_return;
    }
    const QString key = k(s->scope, name);
    rt::Json entry = kv_.getJson(key).value_or(rt::Json::object());
    if (!entry.is_object()) entry = rt::Json::object();
    for (const auto& r : rows) {
        const auto id = desk_sync_impl::intOf(desk_sync_impl::at(r, "id"));
        if (!id) continue;
        const std::string idText = std::to_string(*id);
        rt::Json merged = entry.contains(idText) && entry[idText].is_object() ? entry[idText] : rt::Json::object();
        for (auto i = r.begin(); i != r.end(); ++i) merged[i.key()] = i.value();
        entry[idText] = std::move(merged);
    }
    while (entry.size() > desk_sync_impl::kRowsMax) entry.erase(entry.begin());
    auto t = kv_.setJson(key, entry);
    co_await std::move(t);
}

std::optional<rt::Json> DeskSync::itemSeen(qint64 id) const {
    if (!st_) return std::nullopt;
    const auto entry = kv_.getJson(k(st_->scope, QStringLiteral("idx.items")));
    if (!entry || !entry->is_object()) return std::nullopt;
    const auto it = entry->find(std::to_string(id));
    if (it == entry->end() || !it->is_object()) return std::nullopt;
    return *it;
}

rt::Task<std::optional<DeskCached>> DeskSync::search(std::shared_ptr<State> s, QString path, DeskQuery query) {
    const auto qIt = query.find(QStringLiteral("q"));
    const QString term = qIt == query.end() ? QString() : plain(rt::fromQString(qIt->second)).trimmed();
    if (term.isEmpty()) co_return std::nullopt;
    const rt::Instant when = lastOk_.value_or(clock_.now());
    auto rowsOf = [&](const char* name) {
        std::vector<rt::Json> out;
        if (const auto e = kv_.getJson(k(s->scope, QString::fromLatin1(name))); e && e->is_object())
            for (const auto& r : *e)
                if (r.is_object()) out.push_back(r);
        return out;
    };
    auto kindQuery = [&]() -> std::optional<QString> {
        const auto it = query.find(QStringLiteral("kind"));
        if (it == query.end()) return std::nullopt;
        return it->second;
    };
    if (path == u"/shop/pick/items" || path == u"/shop/purchases/items") {
        rt::Json data = rt::Json::array();
        const auto kind = kindQuery();
        for (auto& r : rowsOf("idx.items")) {
            if (data.size() >= 20) break;
            const QString rk = desk_sync_impl::textOf(desk_sync_impl::at(r, "kind"));
            if (kind && !(desk_sync_impl::at(r, "kind").is_string() && rk == *kind)) continue;
            if (path == u"/shop/purchases/items" && desk_sync_impl::at(r, "kind").is_string() && rk == u"labor") continue;
            bool hit = false;
            for (const char* f : {"name", "brand", "barcode", "sku", "fits"}) hit = hit || desk_sync_impl::hasTerm(r, f, term);
            if (!hit) continue;
            r["exact"] = plain(desk_sync_impl::at(r, "barcode")) == term && !desk_sync_impl::at(r, "barcode").is_null();
            data.push_back(std::move(r));
        }
        rt::Json answer = rt::Json::object();
        answer["data"] = std::move(data);
        co_return DeskCached{when, std::move(answer)};
    }
    if (path == u"/shop/pick/contacts" || path == u"/shop/purchases/suppliers") {
        const QString kind = path == u"/shop/purchases/suppliers" ? QStringLiteral("supplier")
                                                                  : kindQuery().value_or(QStringLiteral("customer"));
        rt::Json data = rt::Json::array();
        for (auto& r : rowsOf("idx.people")) {
            if (data.size() >= 12) break;
            if (!(desk_sync_impl::at(r, "kind").is_string() && desk_sync_impl::textOf(desk_sync_impl::at(r, "kind")) == kind)) continue;
            if (!desk_sync_impl::hasTerm(r, "name", term) && !desk_sync_impl::hasTerm(r, "phone", term)) continue;
            r["cars"] = rt::Json::array();
            data.push_back(std::move(r));
        }
        rt::Json answer = rt::Json::object();
        answer["data"] = std::move(data);
        co_return DeskCached{when, std::move(answer)};
    }
    if (path == u"/shop/pick/cars") {
        rt::Json data = rt::Json::array();
        for (auto& r : rowsOf("idx.cars")) {
            if (data.size() >= 12) break;
            bool hit = desk_sync_impl::hasTerm(r, "name", term) || desk_sync_impl::hasTerm(r, "plate", term) || desk_sync_impl::hasTerm(r, "label", term);
            const rt::Json& c = desk_sync_impl::at(r, "contact");
            if (!hit && c.is_object()) hit = desk_sync_impl::hasTerm(c, "name", term) || desk_sync_impl::hasTerm(c, "phone", term);
            if (hit) data.push_back(std::move(r));
        }
        rt::Json answer = rt::Json::object();
        answer["data"] = std::move(data);
        co_return DeskCached{when, std::move(answer)};
    }
    DeskQuery rest = query;
    rest.erase(QStringLiteral("q"));
    rest.erase(QStringLiteral("page"));
    auto t = cached(s, cacheKey(path, rest));
    auto c = co_await std::move(t);
    if (!c || !desk_sync_impl::at(c->answer, "data").is_array()) co_return std::nullopt;
    rt::Json data = rt::Json::array();
    for (const auto& r : c->answer["data"]) {
        if (!r.is_object()) continue;
        bool hit = false;
        for (const auto& v : r)
            if (v.is_string() && plain(v).contains(term)) hit = true;
        if (hit) data.push_back(r);
    }
    rt::Json answer = c->answer;
    answer["data"] = std::move(data);
    answer["next"] = nullptr;
    answer["more"] = false;
    co_return DeskCached{c->at, std::move(answer)};
}

// ---- answers of queued writes -------------------------------------------------------------

QString DeskSync::today() const { return rt::localDay(clock_.now()); }

rt::Task<std::optional<rt::Json>> DeskSync::answerOf(std::shared_ptr<State> s, DeskOut write) {
    auto mapper = [&s](const QString& p) { return s->mapPath(p); };
    if (write.kind != u"job.status") {
        if (const auto path = deskAnswerPath(write, mapper)) {
            auto t = cached(s, cacheKey(*path, {}));
            auto c = co_await std::move(t);
            std::optional<rt::Json> base;
            if (c) base = std::move(c->answer);
            if (auto o = overlayIn(*s, *path, {}, std::move(base))) co_return o;
        }
        co_return deskMadeAnswer(*this, write);
    }
    const qint64 job = s->mapId(write.idAt().value_or(0));
    for (const DeskQuery& q : {DeskQuery{}, DeskQuery{{QStringLiteral("show"), QStringLiteral("all")}}}) {
        auto t = cached(s, cacheKey(QStringLiteral("/shop/jobs"), q));
        auto c = co_await std::move(t);
        std::optional<rt::Json> base;
        if (c) base = std::move(c->answer);
        const auto list = overlayIn(*s, QStringLiteral("/shop/jobs"), q, std::move(base));
        if (!list) continue;
        if (const rt::Json& d = desk_sync_impl::at(*list, "data"); d.is_array())
            for (const auto& row : d)
                if (row.is_object() && desk_sync_impl::intOf(desk_sync_impl::at(row, "id")) == job) co_return row;
    }
    const QString cardPath = QStringLiteral("/shop/jobs/%1/card").arg(job);
    auto t = cached(s, cardPath);
    auto c = co_await std::move(t);
    std::optional<rt::Json> base;
    if (c) base = std::move(c->answer);
    const auto card = overlayIn(*s, cardPath, {}, std::move(base));
    if (!card) co_return std::nullopt;
    rt::Json row = rt::Json::object();
    row["id"] = job;
    row["no"] = desk_sync_impl::at(*card, "no");
    row["status"] = desk_sync_impl::at(*card, "status");
    row["car"] = desk_sync_impl::at(desk_sync_impl::at(*card, "car"), "label");
    row["complaint"] = desk_sync_impl::at(*card, "complaint");
    row["name"] = desk_sync_impl::at(desk_sync_impl::at(*card, "customer"), "name");
    co_return row;
}

rt::Task<std::optional<rt::Json>> DeskSync::local(std::shared_ptr<State> s, QString kind, QString path,
                                                  rt::Json body) {
    if (kind != u"job.reline" && kind != u"job.dropline" && kind != u"till.void") co_return std::nullopt;
    const QStringList seg = deskSegments(path);
    const int at_ = kind == u"till.void" ? 2 : 4;
    if (seg.size() <= at_) co_return std::nullopt;
    const auto target = deskParseInt(seg[at_]);
    if (!target || *target >= 0) co_return std::nullopt;
    DeskOut* queued = nullptr;
    {
        auto [from, to] = s->byTemp.equal_range(*target);
        for (auto t = from; t != to; ++t) {
            const DeskOut& w = s->outbox.at(t->second).w;
            if (w.waits() && (kind == u"till.void" || w.kind == u"job.line")) {
                // Changed here only while it never went out: once the server
                // may have it, the change there needs the connection.
                if (s->maySent.count(w.id) || s->claimed.count(w.id)) throw DeskNeedsNet();
                if (!queued || t->second < s->byId.value(queued->id)) queued = s->change(w.id);
            }
        }
    }
    if (!queued) co_return std::nullopt;
    QString page;
    if (kind == u"till.void") {
        s->remove(queued->id);
        page = QStringLiteral("/shop/cash");
    } else {
        if (kind == u"job.dropline") {
            s->remove(queued->id);
        } else if (body.is_object()) {
            rt::Json b = queued->b();
            for (const char* f : {"qty", "price"})
                if (body.contains(f) && !body[f].is_null()) b[f] = body[f];
            queued->body = std::move(b);
        }
        const auto job = deskParseInt(seg[2]);
        page = QStringLiteral("/shop/jobs/%1/card").arg(s->mapId(job.value_or(0)));
    }
    s->backoff.clear();
    const rt::LiveToken token = live_.token();
    {
        auto t = save(s);
        co_await std::move(t);
    }
    if (!token) throw desk_sync_impl::placeChanged();
    notify();
    auto t = cached(s, page);
    auto c = co_await std::move(t);
    if (!token) throw desk_sync_impl::placeChanged();
    std::optional<rt::Json> base;
    if (c) base = std::move(c->answer);
    if (auto o = overlayIn(*s, page, {}, std::move(base))) co_return o;
    // The queued write is already changed and stored: saved, not lost.
    throw DeskQueued();
}

// ---- warm-up ------------------------------------------------------------------------------------

rt::Task<std::optional<rt::Json>> DeskSync::warmRead(std::shared_ptr<State> s, QString path,
                                                     std::optional<ApiQuery> query) {
    std::optional<rt::Json> out;
    try {
        auto t = read(s, RunContext{}, std::move(path), std::move(query));
        out = co_await std::move(t);
    } catch (const ApiException&) {
        out.reset();
    }
    co_return out;
}

rt::Task<void> DeskSync::warm(QSet<QString> rights, bool partsSeller) {
    auto s = ensure();
    if (!s) co_return;
    const rt::LiveToken token = live_.token();
    const rt::Instant now = clock_.now();
    if (s->warmAt && now - *s->warmAt < desk_sync_impl::kWarmEvery) co_return;
    s->warmAt = now;
    try {
        auto step = [&](QString path, std::optional<ApiQuery> query = std::nullopt) {
            return warmRead(s, std::move(path), std::move(query));
        };
        {
            auto t = step(QStringLiteral("/shop"));
            co_await std::move(t);
        }
        if (!token || !current(s)) co_return;
        if (rights.contains(QStringLiteral("jobs"))) {
            auto t = step(QStringLiteral("/shop/jobs/new"));
            co_await std::move(t);
            if (!token || !current(s)) co_return;
        }
        if (rights.contains(QStringLiteral("sell"))) {
            auto t = step(QStringLiteral("/shop/sell"));
            co_await std::move(t);
            if (!token || !current(s)) co_return;
        }
        if (rights.contains(QStringLiteral("money"))) {
            for (const char* p : {"/shop/cash", "/shop/contacts", "/shop/docs"}) {
                auto t = step(QString::fromLatin1(p));
                co_await std::move(t);
                if (!token || !current(s)) co_return;
            }
        }
        if (rights.contains(QStringLiteral("stock"))) {
            for (int page = 1; page <= 3; ++page) {
                std::optional<ApiQuery> q;
                if (page > 1) q = ApiQuery{{QStringLiteral("page"), QString::number(page)}};
                auto t = step(QStringLiteral("/shop/items"), std::move(q));
                const auto answer = co_await std::move(t);
                if (!token || !current(s)) co_return;
                if (!answer || !(desk_sync_impl::at(*answer, "more").is_boolean() && desk_sync_impl::at(*answer, "more").get<bool>())) break;
            }
        }
        if (!partsSeller && rights.contains(QStringLiteral("work"))) {
            auto t = step(QStringLiteral("/shop/jobs"));
            const auto list = co_await std::move(t);
            if (!token || !current(s)) co_return;
            std::vector<qint64> ids;
            if (list)
                if (const rt::Json& d = desk_sync_impl::at(*list, "data"); d.is_array()) {
                    int seen = 0;
                    for (const auto& row : d) {
                        if (!row.is_object()) continue;
                        if (++seen > 25) break;
                        if (const auto id = desk_sync_impl::intOf(desk_sync_impl::at(row, "id")); id && *id > 0) ids.push_back(*id);
                    }
                }
            for (const qint64 id : ids) {
                auto c = step(QStringLiteral("/shop/jobs/%1/card").arg(id));
                co_await std::move(c);
                if (!token || !current(s)) co_return;
            }
        }
    } catch (const NetworkException&) {
        // No connection and nothing cached: the warm-up ends quietly.
    }
}

}  // namespace mer
