#pragma once
// The context of one run of a screen's load, handed explicitly down the calls
// that the load makes (never kept in a global or a thread-local). It carries
// the marker in which the workshop desk records the oldest time of an answer
// it served from its offline cache or search, and the liveness of the caller.
#include "runtime/instant.h"
#include "runtime/task.h"

#include <memory>
#include <optional>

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

// One run of a load. Copy it freely: the copies share the marker.
struct RunContext {
    // The load's marker; none outside a load.
    std::shared_ptr<DeskStale> deskStale;
    // The liveness of whoever waits for the result (a screen), when watched.
    rt::LiveToken caller;

    // A context with a fresh marker.
    static RunContext forLoad() {
        RunContext c;
        c.deskStale = std::make_shared<DeskStale>();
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
