#pragma once
// The context of one run of a screen's load, handed explicitly down the calls
// that the load makes (never kept in a global or a thread-local). It carries
// the marker in which the workshop desk records the oldest time of an answer
// it served from its offline cache or search, the one in which it records a
// write it kept to send later, and the liveness of the caller.
#include "runtime/instant.h"
#include "runtime/task.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace mer {

// The "served from the offline cache" marker of one load ("mervaneDeskStale").
class DeskStale {
public:
    static constexpr char kKey[] = "mervaneDeskStale";

    // The oldest time seen; none when every answer came from the server.
    const std::optional<rt::Instant>& at() const { return at_; }
    // Keeps `t` when nothing was seen yet or `t` is older than what was.
    void saw(rt::Instant t) {
        if (!at_ || t < *at_) at_ = t;
    }

private:
    std::optional<rt::Instant> at_;
};

// The "kept to send later" marker of one run: a desk write of the run was
// queued on this computer and answered here, not sent; it goes once the
// connection is back.
class DeskKept {
public:
    bool any() const { return any_; }
    void saw() { any_ = true; }

private:
    bool any_ = false;
};

// One run of a load. Copy it freely: the copies share the markers.
struct RunContext {
    // The load's markers; none outside a load.
    std::shared_ptr<DeskStale> deskStale;
    std::shared_ptr<DeskKept> deskKept;
    // The liveness of whoever waits for the result (a screen), when watched.
    rt::LiveToken caller;
    // The Idempotency-Key of a desk write that is sent at once rather than
    // queued: made once per user action (deskKey()) and reused when the user
    // retries the same form, so a retry after a time-out is not done twice.
    // Empty: a fresh key for every send.
    QString writeKey;

    // A context with fresh markers.
    static RunContext forLoad() {
        RunContext c;
        c.deskStale = std::make_shared<DeskStale>();
        c.deskKept = std::make_shared<DeskKept>();
        return c;
    }
    // Whether a desk write of this run was kept to send later.
    bool kept() const { return deskKept && deskKept->any(); }
    // A copy that sends `key` as the Idempotency-Key of an unqueued write.
    RunContext withWriteKey(QString key) const {
        RunContext c = *this;
        c.writeKey = std::move(key);
        return c;
    }
    bool callerGone() const { return callerWatched_ && !caller.alive(); }
    // Watches `t`: once it is dead, nobody waits for the result any more.
    RunContext& watching(rt::LiveToken t) {
        caller = std::move(t);
        callerWatched_ = true;
        return *this;
    }

private:
    bool callerWatched_ = false;
};

}  // namespace mer
