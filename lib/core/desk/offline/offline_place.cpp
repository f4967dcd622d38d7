#include "lib/core/desk/offline/offline_place.h"

#include "runtime/time.h"

#include <QtGlobal>

namespace mer {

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
    p->saver().setOwner(p);
    // Writes are kept only for a known user: a queue stored without one is
    // never sent, whoever is signed in.
    const bool rewrite = p->queue().load(kv, !scope.user.isEmpty());
    if (p->queue().dropped() > 0)
        qWarning("desk: %d stored writes were not valid desk writes and were dropped", p->queue().dropped());
    // Records refused on reading, or a queue stored in one array, are
    // written again soon in the form this desk keeps.
    if (rewrite) p->saver().saveSoon();
    return p;
}

DeskCore::DeskCore(BlobStore& blobs_, KvStore& kv_, DeskSendFn send_, PlaceFn place, UserFn user, rt::Clock& clock_)
    : blobs(blobs_),
      kv(kv_),
      send(std::move(send_)),
      clock(clock_),
      link(clock_, [this] { notify(); }),
      placeFn_(std::move(place)),
      userFn_(std::move(user)) {}

std::optional<DeskScope> DeskCore::scopeNow() const {
    if (!placeFn_) return std::nullopt;
    const auto p = placeFn_();
    if (!p) return std::nullopt;
    DeskScope s;
    s.place = *p;
    if (userFn_) s.user = userFn_();
    return s;
}

std::shared_ptr<DeskPlace> DeskCore::ensure() {
    const auto scope = scopeNow();
    if (!scope) return nullptr;
    if (place_ && place_->scope() == *scope) return place_;
    // The state left keeps what it changed.
    if (place_) place_->saver().startPutOff();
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
    look.item = [index = &p.index()](qint64 id) { return index->itemSeen(id); };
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
    if (place_) place_->saver().startPutOff();
}

}  // namespace mer
