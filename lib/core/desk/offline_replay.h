#pragma once
// The replay of the chosen workshop's queued writes: one pass at a time sends
// them oldest first, each under its own key, and takes in what comes back
// (server ids, the changed page, the service's notes, refusals); the user's
// actions on the queue (retry, discard, seen notes).
//
// A write that a later write may change here (it has a temporary id) holds a
// stored claim from just before it is sent until it has left the queue; a
// claim whose send could not have left the machine is let go again, on the
// disk too. So after a crash or a kill only a write that may be on the
// service reads as claimed, and every other queued write can still be
// changed here. While the service was out of reach when last tried, a pass
// asks it for "/shop" before it claims a write: a write queued offline is
// saved once, with no claim stored only to be let go again.
#include "lib/core/desk/offline_live.h"
#include "lib/core/desk/offline_place.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/run_context.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace mer {

class DeskReplay {
public:
    using Outcome = std::variant<rt::Json, ApiException>;

    DeskReplay(DeskCore& core, DeskLive& live) : core_(core), live_(live) {}

    // Starts a pass, or joins the one running.
    rt::SharedFuture<void> flush();
    bool running() const { return running_.valid() && !running_.isDone(); }

    // The write a pass started now sends first, if it would send one; none
    // while a pass runs. Claimed with the save that queues a write, it costs
    // that pass no save of its own.
    std::optional<DeskQueue::Seq> first(const DeskPlace& p) const;
    // Claims a write for the send about to go out; such a fresh claim is let
    // go again when the send cannot have left the machine.
    static void claimFresh(DeskPlace& p, const QString& id);
    // Lets go the fresh claims no send took (their writes never went out).
    static bool releaseFresh(DeskPlace& p);

    rt::Task<void> retry(QString writeId);
    rt::Task<void> discard(QString writeId);
    rt::Task<void> seenNote(QString writeId);

    // Outcomes of sends whose write call still waits, by write id, and the
    // runs of those calls.
    std::map<QString, Outcome> pending;
    std::map<QString, RunContext> callers;

private:
    rt::Task<void> pass(std::shared_ptr<DeskPlace> p);
    // The next write to send, from the head of the queue; writes that need a
    // temporary id no waiting write makes are refused on the way ("depends").
    std::optional<DeskQueue::Seq> next(DeskPlace& p, const std::set<QString>& sentThisPass, bool& changed);
    void through(DeskPlace& p, const DeskOut& w, const rt::Json& answer);
    // A change of the user's: saved, told, and with `thenPass` a pass after it.
    rt::Task<void> saved(std::shared_ptr<DeskPlace> p, bool thenPass);
    // Asks the service for "/shop" and records whether it answered (an
    // error answer counts): true when it did.
    rt::Task<bool> reachable();
    std::optional<rt::Instant> backoffUntil(const DeskPlace& p, const QString& writeId) const;
    // Claims up to `count` waiting writes with a temporary id from `from` on;
    // `reach` becomes the last write looked at. The ids it claimed.
    static std::vector<QString> claimAhead(DeskPlace& p, DeskQueue::Seq from, int count, DeskQueue::Seq& reach);

    DeskCore& core_;
    DeskLive& live_;
    rt::SharedFuture<void> running_;
};

}  // namespace mer
