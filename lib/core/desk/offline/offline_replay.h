#pragma once
// The replay of the chosen workshop's queued writes: one pass at a time sends
// them oldest first, each under its own key, and takes in what comes back
// (server ids, the changed page, the service's notes, refusals); the user's
// actions on the queue (retry, discard, seen notes).
//
// A write that a later write may change here (it has a temporary id) holds a
// stored claim from just before it is sent until it has left the queue; a
// claim whose send could not have left the machine is let go again, on the
// disk too. The claims are stored a few writes ahead of the sends, so after a
// crash or a kill a write reads as claimed when it may be on the service, or
// when it is among the few claimed ahead of the one then on its way (of the
// writes a user can change here, a job line or a till entry, 8 at most);
// every other queued write can still be changed here. While the service was
// out of reach when last tried, a pass asks it for "/shop" before it claims a
// write: a write queued offline is saved once, with no claim stored only to
// be let go again.
#include "lib/core/desk/offline/offline_live.h"
#include "lib/core/desk/offline/offline_place.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/run_context.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>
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

    // ---- the write path ----
    // A write was queued for a caller (its run) and is about to be saved: the
    // write a pass started now sends first, if it has a temporary id, is
    // claimed with that save, so the pass costs no save of its own. While the
    // service is out of reach nothing is claimed: the pass asks it first.
    void queued(DeskPlace& p, const QString& id, RunContext run);
    // The save of a write just queued failed and the write is out of the
    // queue again: what was claimed or kept for it is let go.
    void unqueued(DeskPlace& p, const QString& id);
    // Tries the write while its caller waits (a few passes at most), then
    // lets the caller go: the outcome of its send when one came (the answer,
    // or the refusal that took it out of the queue), none while it waits.
    rt::Task<std::optional<Outcome>> send(std::shared_ptr<DeskPlace> p, QString id, RunContext run);
    // A queued write was changed here: writes backing off are tried at the
    // next pass again.
    void changedHere(const DeskPlace& p);

    rt::Task<void> retry(QString writeId);
    rt::Task<void> discard(QString writeId);
    rt::Task<void> seenNote(QString writeId);

private:
    // What the replay keeps of one place: writes that keep failing for a
    // passing reason wait (back-off), and the claims made for a send that
    // has not gone out yet (fresh).
    struct Backoff {
        int fails = 0;
        rt::Instant next;
    };
    struct Marks {
        std::weak_ptr<const DeskPlace> of;
        std::map<QString, Backoff> backoff;
        QSet<QString> fresh;
    };
    Marks& marks(const DeskPlace& p);
    const Marks* marksOf(const DeskPlace& p) const;

    // The write a pass started now sends first, if it would send one; none
    // while a pass runs.
    std::optional<DeskQueue::Seq> first(const DeskPlace& p) const;
    // Claims a write for the send about to go out; such a fresh claim is let
    // go again when the send cannot have left the machine.
    void claimFresh(DeskPlace& p, const QString& id);
    // Lets go the fresh claims no send took (their writes never went out).
    bool releaseFresh(DeskPlace& p);

    struct PassRun;

    // One pass: the waiting writes sent oldest first, each taken in as it
    // comes back, until none is left to send or one must wait.
    rt::Task<void> pass(std::shared_ptr<DeskPlace> p);
    // The write the pass sends next; none when nothing is left to send this
    // pass or the next one waits out its back-off.
    std::optional<DeskQueue::Seq> nextWrite(DeskPlace& p, PassRun& run);
    // Claims the write `seq` (`id`) and the writes ahead of it the claims
    // have room for, in one commit.
    void claimFrom(DeskPlace& p, PassRun& run, DeskQueue::Seq seq, const QString& id);
    // The write `seq` was done: its answer taken in, the claims refilled.
    void answered(DeskPlace& p, PassRun& run, DeskQueue::Seq seq, DeskQueuedWrite w, rt::Json answer);
    // The write `id` was refused: out of the queue for its caller, refused
    // for good, or to be tried later (then false: the pass stops).
    bool refused(DeskPlace& p, PassRun& run, const QString& id, const ApiException& refusal);
    static ApiHeaders headersOf(const DeskQueuedWrite& w);
    // The write `seq` was done (`w` as it was sent, but for its body): the
    // place takes its answer in, the record of it the body it was sent with.
    // What is left to do is DeskPlace::keepSent.
    [[nodiscard]] DeskPlace::AnswerToKeep takeInAnswer(DeskPlace& p, DeskQueue::Seq seq, DeskQueuedWrite w, rt::Json answer);
    // A change of the user's: saved, told, and with `thenPass` a pass after it.
    rt::Task<void> saved(std::shared_ptr<DeskPlace> p, bool thenPass);
    // Asks the service for "/shop" and records whether it answered (an
    // error answer counts): true when it did.
    rt::Task<bool> reachable();
    std::optional<rt::Instant> backoffUntil(const DeskPlace& p, const QString& writeId) const;
    // Claims the waiting writes with a temporary id from `from` on, until
    // `changeable` of them a later write may change here (deskChangedHere),
    // or `all` in all, are claimed; `reach` becomes the last write looked at.
    // The ids it claimed.
    std::vector<QString> claimAhead(DeskPlace& p, DeskQueue::Seq from, int changeable, int all,
                                    DeskQueue::Seq& reach);

    DeskCore& core_;
    DeskLive& live_;
    rt::SharedFuture<void> running_;
    std::vector<Marks> marks_;
    // Outcomes of sends whose write call still waits, by write id, and the
    // runs of those calls.
    std::map<QString, Outcome> pending_;
    std::map<QString, RunContext> callers_;
};

}  // namespace mer
