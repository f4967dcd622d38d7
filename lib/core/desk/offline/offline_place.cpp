#include "lib/core/desk/offline/offline_place.h"

#include "lib/core/base/json_read.h"
#include "runtime/time.h"

#include <QtGlobal>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace mer {

namespace desk_place_impl {

// The page a write changes, with the temporary ids the service has given
// their server ids.
std::optional<QString> answerPath(const DeskQueue& q, const DeskQueuedWrite& w) {
    std::optional<QString> path = deskAnswerPath(w, [&q](const QString& p) { return q.mapPath(p); });
    if (path) path = q.mapPath(*path);
    return path;
}

}  // namespace desk_place_impl

using namespace desk_place_impl;

DeskPlace::DeskPlace(const DeskScope& scope, KvStore& kv, BlobStore& blobs, rt::Clock& clock, rt::LiveToken alive)
    : scope_(scope),
      keys_(scope),
      queue_(keys_),
      cache_(kv, blobs, clock, keys_),
      index_(kv, keys_),
      saver_(kv, blobs, clock, queue_, cache_, std::move(alive)) {}

std::shared_ptr<DeskPlace> DeskPlace::open(const DeskScope& scope, KvStore& kv, BlobStore& blobs, rt::Clock& clock,
                                           rt::LiveToken alive) {
    auto p = std::make_shared<DeskPlace>(scope, kv, blobs, clock, std::move(alive));
    p->saver_.setOwner(p);
    // Writes are kept only for a known user: a queue stored without one is
    // never sent, whoever is signed in.
    const bool rewrite = p->queue_.load(kv, !scope.user.isEmpty());
    if (p->queue_.dropped() > 0)
        qWarning("desk: %d stored writes were not valid desk writes and were dropped", p->queue_.dropped());
    // Records refused on reading, or a queue stored in one array, are
    // written again soon in the form this desk keeps.
    if (rewrite) p->saver_.saveSoon();
    return p;
}

rt::SharedFuture<void> DeskPlace::keepAnswer(const QString& key, rt::Json answer) {
    cache_.stage(key, std::move(answer));
    return saver_.save();
}

rt::SharedFuture<void> DeskPlace::keepAnswer(const QString& key, quint64 turn, DeskCache::Stored stored,
                                             std::optional<rt::Json> answer, rt::Instant at) {
    cache_.stage(key, turn, std::move(stored), std::move(answer), at);
    return saver_.save();
}

void DeskPlace::changeLine(Seq seq, const rt::Json& fields) {
    if (!fields.is_object()) return;
    DeskQueuedWrite& line = queue_.edit(seq);
    rt::Json b = line.b();
    for (const char* f : {"qty", "price"})
        if (fields.contains(f) && !fields[f].is_null()) b[f] = fields[f];
    line.body = std::move(b);
}

std::optional<DeskPlace::Seq> DeskPlace::nextToSend(const QSet<QString>& skip, bool& changed) {
    const auto& waiting = queue_.waitingSeqs();
    for (auto it = waiting.begin(); it != waiting.end();) {
        // Past it first: refusing a write takes it out of the waiting ones.
        const Seq seq = *it++;
        const DeskQueuedWrite& w = queue_.at(seq);
        if (skip.contains(w.id)) continue;
        const auto needs = queue_.unmadeAt(seq);
        const bool orphan = std::any_of(needs.begin(), needs.end(), [&](qint64 t) { return !queue_.makes(t); });
        if (orphan) {
            queue_.setState(seq, QStringLiteral("refused"));
            DeskQueuedWrite& o = queue_.edit(seq);
            o.code = QStringLiteral("depends");
            o.message.reset();
            changed = true;
            continue;
        }
        if (!needs.empty()) continue;
        return seq;
    }
    return std::nullopt;
}

DeskPlace::AnswerToKeep DeskPlace::sent(const DeskQueuedWrite& w, std::optional<qint64> serverId, DeskSent record,
                                    rt::Json answer) {
    if (w.temp && serverId) queue_.setServerId(*w.temp, *serverId);
    const std::optional<QString> path = answerPath(queue_, w);
    const rt::Json& updated = jField(answer, "updatedAt");
    if (updated.is_string() && path) {
        // Only the writes that carry "seen" are looked at, not the whole queue.
        const std::vector<Seq> seen(queue_.withSeen().begin(), queue_.withSeen().end());
        for (const Seq s : seen) {
            const DeskQueuedWrite& o = queue_.at(s);
            if (o.id == w.id || !o.waits() || !o.body.is_object() || !o.body.contains("seen")) continue;
            if (answerPath(queue_, o) == path) queue_.edit(s).body["seen"] = updated;
        }
    }
    queue_.addSent(std::move(record));
    queue_.remove(w.id);
    // The answer is the cached page it changed, unless a temporary id is left
    // in its path; the till only for today.
    AnswerToKeep rest;
    if (path && !path->contains(QStringLiteral("/-")) &&
        (*path != u"/shop/cash" || jFlag(jField(answer, "isToday"))))
        rest.page = DeskCache::cacheKey(*path, {});
    rest.answer = std::move(answer);
    return rest;
}

void DeskPlace::keepSent(AnswerToKeep rest) {
    if (rest.page) cache_.stageSoon(*rest.page, std::move(rest.answer));
    // Saved while the pass goes on, without waiting for the disk before the
    // next send, and at the end of the pass: a crash finds the write stored
    // as sent, or still queued under the same key (the server then gives the
    // first answer again), never sent twice under a new one. A long pass
    // saves at most once per kSpacing, so the queue is not written again for
    // every write it sends.
    saver_.saveSpaced();
}

void DeskPlace::refusedForCaller(const QString& id) {
    queue_.remove(id);
    saver_.saveSpaced();
}

void DeskPlace::tryLater(Seq seq, QString code, std::optional<QString> message, std::optional<QString> reason) {
    DeskQueuedWrite& q = queue_.edit(seq);
    q.code = std::move(code);
    q.message = std::move(message);
    q.reason = std::move(reason);
}

void DeskPlace::refused(Seq seq, QString code, std::optional<QString> message, std::optional<QString> reason) {
    tryLater(seq, std::move(code), std::move(message), std::move(reason));
    queue_.setState(seq, QStringLiteral("refused"));
    saver_.saveSpaced();
}

void DeskPlace::requeue(Seq seq, const std::function<void(DeskQueuedWrite&)>& change) {
    queue_.setState(seq, QStringLiteral("wait"));
    DeskQueuedWrite& w = queue_.edit(seq);
    change(w);
    if (const auto temp = w.temp) {
        std::vector<Seq> back;
        queue_.forEach([&](Seq s, const DeskQueuedWrite& o) {
            if (!o.waits() && o.code == u"depends" && queue_.unmade(o.path, o.body).count(*temp)) back.push_back(s);
        });
        for (const Seq s : back) {
            queue_.setState(s, QStringLiteral("wait"));
            queue_.edit(s).code.reset();
        }
    }
}

rt::Task<void> DeskPlace::settle() {
    // Held alive by the caller (every caller holds the state it settles).
    if (saver_.dirty()) saver_.save();
    auto t = saver_.settle();
    co_await std::move(t);
}

DeskCore::DeskCore(BlobStore& blobs_, KvStore& kv_, DeskSendFn send_, PlaceFn place, UserFn user, rt::Clock& clock_)
    : DeskCore(blobs_, kv_, std::move(send_), DeskFetchFn(), std::move(place), std::move(user), clock_, false) {}

DeskCore::DeskCore(BlobStore& blobs_, KvStore& kv_, DeskSendFn send_, DeskFetchFn fetch_, PlaceFn place, UserFn user,
                   rt::Clock& clock_)
    : DeskCore(blobs_, kv_, std::move(send_), std::move(fetch_), std::move(place), std::move(user), clock_, true) {}

DeskCore::DeskCore(BlobStore& blobs_, KvStore& kv_, DeskSendFn send_, DeskFetchFn fetch_, PlaceFn place, UserFn user,
                   rt::Clock& clock_, bool fetches)
    : blobs(blobs_),
      kv(kv_),
      send(std::move(send_)),
      fetch(std::move(fetch_)),
      clock(clock_),
      link(clock_, [this] { notify(); }),
      placeFn_(std::move(place)),
      userFn_(std::move(user)) {
    if (!send || !placeFn_ || !userFn_ || (fetches && !fetch))
        throw std::invalid_argument("the desk needs its sender and the sources of its workshop and user");
}

std::optional<DeskScope> DeskCore::scopeNow() const {
    const auto p = placeFn_();
    if (!p) return std::nullopt;
    DeskScope s;
    s.place = *p;
    s.user = userFn_();
    return s;
}

std::shared_ptr<DeskPlace> DeskCore::ensure() {
    const auto scope = scopeNow();
    if (!scope) return nullptr;
    if (place_ && place_->scope() == *scope) return place_;
    // The state left keeps what it changed.
    if (place_) place_->startPutOff();
    place_ = DeskPlace::open(*scope, kv, blobs, clock, live_.token());
    return place_;
}

bool DeskCore::current(const std::shared_ptr<DeskPlace>& p) const {
    if (!p || place_ != p) return false;
    const auto scope = scopeNow();
    return scope && *scope == p->scope();
}

DeskLook DeskCore::look(const DeskPlace& p) const {
    DeskLook look;
    look.provisionalWord = provisionalWord_;
    look.today = rt::localDay(clock.now());
    look.ids = &p.queue().idMap();
    look.item = [place = &p](qint64 id) { return place->itemSeen(id); };
    return look;
}

DeskCore::ListenerId DeskCore::addListener(std::function<void()> fn) {
    const ListenerId id = nextListener_++;
    listeners_.emplace(id, std::move(fn));
    return id;
}

void DeskCore::removeListener(ListenerId id) { listeners_.erase(id); }

void DeskCore::notify() {
    const auto copy = listeners_;
    for (const auto& [id, fn] : copy)
        if (fn) fn();
}

void DeskCore::close() {
    if (place_) place_->startPutOff();
}

}  // namespace mer
