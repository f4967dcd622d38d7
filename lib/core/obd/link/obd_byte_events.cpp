/*
 * Hands byte chunks, errors and stream ends to the listeners of a named channel. Listeners run
 * synchronously inside the emit call, in order of registration, and an entry lives until its
 * Subscription is cancelled or destroyed. Nothing here locks, so calls must not overlap across
 * threads.
 */
#include "lib/core/obd/link/obd_byte_events.h"

#include <vector>

namespace mer::obd {

ObdByteEvents::Subscription& ObdByteEvents::Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        // The old listener goes first; clearing the source then keeps its destructor from erasing
        // the entry taken over.
        cancel();
        hub_ = o.hub_;
        id_ = o.id_;
        o.hub_ = nullptr;
    }
    return *this;
}

void ObdByteEvents::Subscription::cancel() {
    if (hub_) hub_->entries_.erase(id_);
    hub_ = nullptr;
}

ObdByteEvents& ObdByteEvents::instance() {
    static ObdByteEvents hub;
    return hub;
}

ObdByteEvents::Subscription ObdByteEvents::listen(const QString& channel, Listener listener) {
    const auto id = next_++;
    entries_.emplace(id, Entry{channel, std::move(listener)});
    return Subscription(this, id);
}

template <typename F>
void ObdByteEvents::each(const QString& channel, F&& f) {
    // A listener may cancel itself or others while being called: collect ids first.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, e] : entries_)
        if (e.channel == channel) ids.push_back(id);
    // Each id is looked up again, so a listener cancelled meanwhile is skipped, and one added
    // during the event misses it.
    for (auto id : ids) {
        auto it = entries_.find(id);
        if (it == entries_.end()) continue;
        // The copy keeps the callback alive if the listener cancels itself while running.
        Listener copy = it->second.listener;
        f(copy);
    }
}

void ObdByteEvents::emitBytes(const QString& channel, const QByteArray& bytes) {
    each(channel, [&](Listener& l) {
        if (l.onData) l.onData(bytes);
    });
}

void ObdByteEvents::emitError(const QString& channel, const QString& code) {
    each(channel, [&](Listener& l) {
        if (l.onError) l.onError(code);
    });
}

void ObdByteEvents::emitDone(const QString& channel) {
    each(channel, [&](Listener& l) {
        if (l.onDone) l.onDone();
    });
}

int ObdByteEvents::listeners(const QString& channel) const {
    int n = 0;
    for (const auto& [id, e] : entries_)
        if (e.channel == channel) ++n;
    return n;
}

}  // namespace mer::obd
