#include "lib/core/desk/offline/offline_replay.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/offline/offline_util.h"
#include "lib/core/desk/offline/desk_overlay.h"
#include "lib/core/desk/offline/desk_kinds.h"
#include "runtime/time.h"

#include <algorithm>
#include <exception>

namespace mer {

namespace desk_replay_impl {

using namespace std::chrono_literals;

constexpr auto kReplayTimeout = 6000ms;
constexpr auto kProbeTimeout = 5000ms;
constexpr auto kBackoffFirst = 5s;
constexpr auto kBackoffMost = 300s;
// Writes a later one may change here (deskChangedHere) claimed ahead of the
// next one to send, at most. After a kill, these and the one then on its way
// are what may read as claimed without having reached the server: the
// refusals a user can meet, 8 at most. A commit of claims that takes longer
// than sending half of them makes the pass wait.
constexpr int kClaimsMost = 7;
// Claims on writes not sent yet, in all, per such claim ahead. The other
// writes with a temporary id (a new job, contact or item) are changed here
// only by voiding a till entry of theirs, which no till page shows: their
// claims cost the user nothing after a kill, and claimed along with the
// others they keep the commits few. The replay bench's rate at 1,000 queued
// writes of its mix (two in five a later one may change) needs them.
constexpr int kClaimsPerChange = 4;

// Claims on writes not sent yet: all of them, and those on writes a later
// one may change here.
struct Unsent {
    int all = 0;
    int changeable = 0;
};
Unsent unsentClaims(const DeskQueue& q, const QSet<QString>& sent) {
    Unsent n;
    for (const QString& id : q.claims()) {
        if (sent.contains(id)) continue;
        ++n.all;
        if (const DeskQueuedWrite* w = q.find(id); w && deskChangedHere(w->kind)) ++n.changeable;
    }
    return n;
}

// A transport failure after which the request cannot have reached the server.
bool neverLeft(const NetworkException& e) {
    const QString& r = e.reason();
    return r == u"connection_refused" || r == u"host_not_found" || r == u"invalid_request" || r == u"encode_error" ||
           r == u"desk_needs_net" || r == u"offline";
}

// A write of the kind makes a new record (its answer's "id" is the server
// id of the write's temporary id).
bool createsRecord(const QString& kind) {
    const DeskKind* k = deskKind(kind);
    return k && k->creates();
}

// The write as it goes out, all but its body (the queue keeps that as sent:
// DeskQueue::sending).
DeskQueuedWrite withoutBody(const DeskQueuedWrite& w) {
    DeskQueuedWrite out;
    out.id = w.id;
    out.key = w.key;
    out.method = w.method;
    out.path = w.path;
    out.body = nullptr;
    out.kind = w.kind;
    out.at = w.at;
    out.temp = w.temp;
    out.state = w.state;
    out.code = w.code;
    out.message = w.message;
    out.reason = w.reason;
    out.today = w.today;
    out.offline = w.offline;
    return out;
}

// An answer with a success status whose body could not be read: the server
// did the write.
bool appliedUnread(const ApiException& e) { return e.status() >= 200 && e.status() <= 299; }

// The claims commits of one pass. `ahead` is how many writes a later one may
// change here, beyond the next one to send, hold a stored claim, kClaimsMost
// at most; the other writes with a temporary id among them are claimed with
// them (all() in all at most). A commit of claims is started once the one
// before it has ended and half of those claims are used, for the writes that
// refill them to `ahead`; the pass sends meanwhile only writes whose claims
// are stored, so it never waits while the half left covers the time of a
// commit. `ahead` keeps three times such writes sent during the last commit
// (with room for a slower one), lets a surplus go one at a time and doubles
// when the pass had to wait. Commits that end before the turn that asks for
// them (a store in memory) need none: after a kill, only the writes then on
// their way read as claimed.
struct ClaimRun {
    rt::SharedFuture<void> save;  // the last commit of claims
    QSet<QString> unstored;       // the claims it stores
    int ahead = 0;
    int answered = 0;  // answers to writes a later one may change here, taken in by the pass
    // Of the last commit, until its end is taken into account: answers
    // before it started, whether it went on beyond the turn that asked for
    // it, and whether the pass waited for it.
    bool open = false;
    int answeredBefore = 0;
    bool async = false;
    bool waited = false;

    void begin(DeskPlace& place, std::vector<QString> ids) {
        if (ids.empty()) return;
        for (QString& id : ids) unstored.insert(std::move(id));
        save = place.storeClaims();
        open = true;
        answeredBefore = answered;
        async = !save.isDone();
        waited = false;
        settle();
    }
    // The claims left ahead at which the next commit starts: half of them,
    // so that a commit holds several claims, not one per write sent.
    int refillAt() const { return ahead / 2; }
    // Claims on writes not sent yet, in all, at most.
    int all() const { return kClaimsPerChange * ahead + 1; }
    // Once the commit has ended: its claims are stored, and `ahead` follows
    // what was sent meanwhile.
    void settle() {
        if (!open || !save.isDone()) return;
        open = false;
        unstored.clear();
        const int need = 3 * (answered - answeredBefore + 1);
        if (waited)
            ahead = std::max(2 * ahead, need);
        else if (async)
            ahead = std::max(need, ahead - 1);
        else
            ahead /= 2;
        ahead = std::min(ahead, kClaimsMost);
    }
};

// The removals of the place wait while a pass runs, until it ends or its
// changes are stored.
class RemovalsHeld {
public:
    explicit RemovalsHeld(DeskPlace& place) : place_(place) { place_.holdRemovals(); }
    RemovalsHeld(const RemovalsHeld&) = delete;
    RemovalsHeld& operator=(const RemovalsHeld&) = delete;
    ~RemovalsHeld() { end(); }
    void end() {
        if (on_) place_.releaseRemovals();
        on_ = false;
    }

private:
    DeskPlace& place_;
    bool on_ = true;
};

// A write on its way: its send has ended once this goes.
class OnItsWay {
public:
    OnItsWay(DeskPlace& place, DeskQueue::Seq seq) : place_(place), seq_(seq) {}
    OnItsWay(const OnItsWay&) = delete;
    OnItsWay& operator=(const OnItsWay&) = delete;
    ~OnItsWay() { place_.sendEnded(seq_); }

private:
    DeskPlace& place_;
    DeskQueue::Seq seq_;
};

}  // namespace desk_replay_impl

using namespace desk_replay_impl;

// What one pass keeps while it runs.
struct DeskReplay::PassRun {
    bool changed = false;
    // Each write goes out at most once per pass, whatever the queue holds.
    QSet<QString> sentThisPass;
    // The claims of writes about to be sent, stored a few at a time: each
    // commit of claims holds the writes that can go out before the next one
    // ends, so after a kill little more than the writes then on their way
    // reads as claimed. The claimed writes the pass has not sent (those it
    // claimed ahead, and those a run before it left claimed, which go first)
    // are what reads as claimed after a kill without having left, so they
    // count against `ahead`.
    ClaimRun claims;
    DeskQueue::Seq reach = 0;  // the last write the claims looked at
};

rt::SharedFuture<void> DeskReplay::flush() {
    auto p = core_.ensure();
    if (running()) return running_;
    if (!p) return rt::SharedFuture<void>::start([]() -> rt::Task<void> { co_return; }());
    running_ = rt::SharedFuture<void>::start(pass(p));
    return running_;
}

DeskReplay::Marks& DeskReplay::marks(const DeskPlace& p) {
    // One entry per place a pass or a write may still hold; a place let go
    // takes its marks with it.
    std::erase_if(marks_, [](const Marks& m) { return m.of.expired(); });
    for (Marks& m : marks_)
        if (m.of.lock().get() == &p) return m;
    marks_.push_back(Marks{p.weak_from_this(), {}, {}});
    return marks_.back();
}

const DeskReplay::Marks* DeskReplay::marksOf(const DeskPlace& p) const {
    for (const Marks& m : marks_)
        if (m.of.lock().get() == &p) return &m;
    return nullptr;
}

std::optional<rt::Instant> DeskReplay::backoffUntil(const DeskPlace& p, const QString& writeId) const {
    const Marks* m = marksOf(p);
    if (!m) return std::nullopt;
    const auto it = m->backoff.find(writeId);
    if (it == m->backoff.end()) return std::nullopt;
    return it->second.next;
}

std::optional<DeskQueue::Seq> DeskReplay::first(const DeskPlace& p) const {
    if (running()) return std::nullopt;
    const DeskQueue& q = p.queue();
    for (const DeskQueue::Seq seq : q.waitingSeqs()) {
        const DeskQueuedWrite& w = q.at(seq);
        const auto needs = q.unmadeAt(seq);
        if (!needs.empty()) continue;  // waits for its maker, or is refused on the way
        if (const auto until = backoffUntil(p, w.id); until && core_.clock.now() < *until) return std::nullopt;
        return seq;
    }
    return std::nullopt;
}

void DeskReplay::claimFresh(DeskPlace& p, const QString& id) {
    if (p.queue().claimed(id)) return;
    p.claim(id);
    marks(p).fresh.insert(id);
}

bool DeskReplay::releaseFresh(DeskPlace& p) {
    bool any = false;
    for (const QString& id : marks(p).fresh)
        if (p.queue().claimed(id)) {
            p.release(id);
            any = true;
        }
    marks(p).fresh.clear();
    return any;
}

std::vector<QString> DeskReplay::claimAhead(DeskPlace& p, DeskQueue::Seq from, int changeable, int all,
                                            DeskQueue::Seq& reach) {
    // From `from` on, in queue order: waiting writes with a temporary id and
    // no claim yet are claimed until no room is left; `reach` is the last
    // write looked at, where the next claims start.
    const DeskQueue& q = p.queue();
    std::vector<QString> claimed;
    int looked = 0;
    for (auto it = q.waitingSeqs().lower_bound(from);
         it != q.waitingSeqs().end() && looked < 4 * kClaimsPerChange * (kClaimsMost + 1); ++it, ++looked) {
        const DeskQueuedWrite& w = q.at(*it);
        if (w.temp && !q.claimed(w.id)) {
            const bool changes = deskChangedHere(w.kind);
            if (int(claimed.size()) >= all || (changes && changeable <= 0)) break;
            claimFresh(p, w.id);
            claimed.push_back(w.id);
            if (changes) --changeable;
        }
        reach = *it;
    }
    return claimed;
}

// The headers a queued write goes out with: its own key, and for a write
// made offline the time it was made and whether it is booked on the day it
// was made.
ApiHeaders DeskReplay::headersOf(const DeskQueuedWrite& w) {
    ApiHeaders headers{{QStringLiteral("Idempotency-Key"), w.key}};
    if (w.offline) headers.emplace_back(QStringLiteral("X-Offline-At"), rt::isoUtcFull(w.at));
    if (w.today) headers.emplace_back(QStringLiteral("X-Offline-Book-Today"), QStringLiteral("1"));
    return headers;
}

std::optional<DeskQueue::Seq> DeskReplay::nextWrite(DeskPlace& p, PassRun& run) {
    const auto seq = p.nextToSend(run.sentThisPass, run.changed);
    if (!seq) return std::nullopt;
    const DeskQueuedWrite& found = p.queue().at(*seq);
    // A write that keeps failing for a passing reason waits out its back-off;
    // the writes behind it wait too, so the queue keeps its order.
    if (const auto until = backoffUntil(p, found.id); until && core_.clock.now() < *until) return std::nullopt;
    if (!found.offline) {
        const auto c = callers_.find(found.id);
        if (c != callers_.end() && c->second.callerGone()) p.answeredHere(*seq);
    }
    return seq;
}

void DeskReplay::claimFrom(DeskPlace& p, PassRun& run, DeskQueue::Seq seq, const QString& id) {
    const Unsent u = unsentClaims(p.queue(), run.sentThisPass);
    claimFresh(p, id);
    run.reach = seq;
    std::vector<QString> ids =
        claimAhead(p, seq + 1, run.claims.ahead - u.changeable, run.claims.all() - 1 - u.all, run.reach);
    ids.push_back(id);
    run.claims.begin(p, std::move(ids));
}

void DeskReplay::answered(DeskPlace& p, PassRun& run, DeskQueue::Seq seq, DeskQueuedWrite w, rt::Json answer) {
    core_.link.ok();
    marks(p).backoff.erase(w.id);
    run.changed = true;
    if (deskChangedHere(w.kind)) ++run.claims.answered;
    // Its page cached and a save started at once: doing it while the next
    // write travels showed no gain in bench/desk_replay (BM_DeskReplay/0/1000,
    // replay rate against direct sends, 6 runs of 11 passes each way).
    p.keepSent(takeInAnswer(p, seq, std::move(w), std::move(answer)));
    core_.notify();
    // The next claims are stored while the writes already claimed are
    // sent: enough of them that the next write to send and `ahead`
    // more behind it that a later one may change here hold a claim.
    run.claims.settle();
    if (const Unsent u = unsentClaims(p.queue(), run.sentThisPass);
        !run.claims.open && u.changeable <= run.claims.refillAt() && u.all <= run.claims.all() / 2) {
        const DeskQueue::Seq from = std::max(seq, run.reach) + 1;
        run.claims.begin(p, claimAhead(p, from, run.claims.ahead + 1 - u.changeable, run.claims.all() - u.all, run.reach));
    }
}

bool DeskReplay::refused(DeskPlace& p, PassRun& run, const QString& id, const ApiException& refusal) {
    core_.link.ok();  // the server answered
    run.changed = true;
    const auto at = p.queue().seqOf(id);
    if (!at) return true;
    bool offline = p.queue().at(*at).offline;
    if (!offline) {
        const auto c = callers_.find(id);
        if (c != callers_.end() && c->second.callerGone()) {
            p.answeredHere(*at);
            offline = true;
        }
    }
    // A success status means the write was done even when its answer
    // could not be read: it keeps waiting under the same key, and the
    // next send gets the server's stored answer.
    const bool applied = appliedUnread(refusal);
    if (!offline && !applied) {
        p.refusedForCaller(id);
        marks(p).backoff.erase(id);
        pending_.insert_or_assign(id, Outcome(refusal));
        return true;
    }
    std::optional<QString> message = refusal.message().isEmpty() || refusal.message() == refusal.code()
                                         ? std::nullopt
                                         : std::optional<QString>(refusal.message());
    std::optional<QString> reason;
    if (const auto& b = refusal.body(); b && b->is_object()) reason = jText(jField(jField(*b, "error"), "reason"));
    const int st = refusal.status();
    if (applied || st == 401 || st == 408 || st == 429 || st >= 500 || refusal.code() == u"idempotency_busy") {
        p.tryLater(*at, refusal.code(), std::move(message), std::move(reason));
        auto& b = marks(p).backoff[id];
        b.fails += 1;
        auto wait = kBackoffFirst * (1LL << std::min(b.fails - 1, 10));
        if (wait > kBackoffMost) wait = kBackoffMost;
        b.next = core_.clock.now() + std::chrono::duration_cast<rt::Micros>(wait);
        return false;
    }
    p.refused(*at, refusal.code(), std::move(message), std::move(reason));
    marks(p).backoff.erase(id);
    return true;
}

rt::Task<void> DeskReplay::pass(std::shared_ptr<DeskPlace> p) {
    const rt::LiveToken token = core_.token();
    DeskCore& core = core_;
    RemovalsHeld holding{*p};
    PassRun run;
    std::exception_ptr other;

    while (true) {
        if (!token) co_return;
        if (!core.current(p)) co_return;
        const auto seq = nextWrite(*p, run);
        if (!seq) break;
        const DeskQueuedWrite& found = p->queue().at(*seq);
        const QString id = found.id;
        // A write that a later one may change in the queue (it has a
        // temporary id) is stored as claimed before it goes out, so such a
        // change is never made only here once it may be on the server. The
        // claims are stored for a few writes ahead at a time, while the
        // writes before them are sent, so the pass seldom waits for them.
        if (found.temp) {
            run.claims.settle();
            if (!p->queue().claimed(id) && core.link.offline()) {
                // Out of reach when last tried: a claim stored now for a send
                // that cannot go would be let go again, a second commit for
                // nothing. The service is asked first.
                bool reached = false;
                try {
                    reached = co_await reachable();
                } catch (...) {
                    other = std::current_exception();
                }
                if (!token || !core.current(p)) co_return;
                if (other || !reached) break;
                continue;  // look again: the queue may have changed meanwhile
            }
            if (!p->queue().claimed(id)) claimFrom(*p, run, *seq, id);
            if (run.claims.unstored.contains(id)) {
                // Sent only once its claim is stored; waiting here means the
                // claims should go further ahead.
                run.claims.waited = true;
                auto stored = run.claims.save;
                try {
                    co_await stored;
                } catch (...) {
                    other = std::current_exception();
                    break;
                }
                continue;  // look again: the queue may have changed meanwhile
            }
        }
        // The write as it goes out: a change made here while it is on its way
        // is not what the server got. Its body stays in the queue, which
        // keeps it as sent when it is changed or leaves meanwhile.
        DeskQueuedWrite w = withoutBody(found);
        p->sending(*seq);
        OnItsWay onWay{*p, *seq};
        run.sentThisPass.insert(id);
        const bool fresh = marks(*p).fresh.remove(id);

        std::optional<std::chrono::milliseconds> timeout;
        if (core.link.failedLately()) timeout = kReplayTimeout;
        std::optional<rt::Json> answer;
        std::optional<ApiException> refusal;
        std::optional<NetworkException> down;
        try {
            auto t = core.send(w.method.toLatin1(), p->queue().mapPath(w.path), p->queue().mappedBodyAt(*seq),
                               headersOf(w), std::nullopt, timeout);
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
        if (!core.current(p)) co_return;
        if (other) break;
        if (answer) {
            answered(*p, run, *seq, std::move(w), std::move(*answer));
            continue;
        }
        if (down) {
            // A request that cannot have left lets its claim go; any other
            // may be on the server now and keeps it.
            if (fresh && neverLeft(*down)) p->release(id);
            core.link.fail();
            break;
        }
        if (!refused(*p, run, id, *refusal)) break;
    }

    // The pass ends once what it changed is on the disk: claims that no send
    // took are let go there too, so a kill now leaves them free.
    releaseFresh(*p);
    {
        std::exception_ptr failure;
        try {
            if (p->unsaved()) {
                auto saving = p->store();
                co_await saving;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!token) co_return;
        if (run.changed) core.notify();
        if (other) std::rethrow_exception(other);
        if (failure) std::rethrow_exception(failure);
        if (!core.current(p)) co_return;
    }
    holding.end();
    if (core.link.offline() && !run.changed && p->queue().waiting() == 0) {
        co_await reachable();
        if (!token) co_return;
    }
    if (!core.link.offline() && core.current(p)) co_await live_.flush(p);
}

rt::Task<bool> DeskReplay::reachable() {
    const rt::LiveToken token = core_.token();
    DeskCore& core = core_;
    bool lost = false;
    try {
        auto t = core.send("GET", QStringLiteral("/shop"), std::nullopt, ApiHeaders{}, std::nullopt,
                           std::chrono::milliseconds(kProbeTimeout));
        co_await std::move(t);
    } catch (const ApiException&) {
    } catch (const NetworkException&) {
        lost = true;
    }
    if (!token) co_return false;
    if (lost)
        core.link.fail();
    else
        core.link.ok();
    co_return !lost;
}

DeskPlace::AnswerToKeep DeskReplay::takeInAnswer(DeskPlace& p, DeskQueue::Seq seq, DeskQueuedWrite w, rt::Json answer) {
    std::optional<qint64> serverId;
    if (w.temp && createsRecord(w.kind)) serverId = jExactInt(jField(answer, "id"));
    DeskSent r;
    r.id = w.id;
    r.kind = w.kind;
    // The record takes the body as it was sent: the place reads only the
    // write's path, id and temporary id.
    r.body = p.takeSentBody(seq);
    r.at = w.at;
    r.sentAt = core_.clock.now();
    if (w.temp) r.no = jText(jField(answer, "no"));
    if (w.offline)
        if (const rt::Json& sync = jField(answer, "sync"); sync.is_array())
            for (const auto& n : sync)
                if (n.is_object()) r.notes.push_back(n);
    // A caller waiting for the write gets the answer too.
    if (!w.offline) pending_.insert_or_assign(w.id, Outcome(answer));
    return p.sent(w, serverId, std::move(r), std::move(answer));
}

void DeskReplay::queued(DeskPlace& p, const QString& id, RunContext run) {
    callers_[id] = std::move(run);
    if (core_.link.offline()) return;
    if (const auto at = first(p)) {
        const DeskQueuedWrite& f = p.queue().at(*at);
        if (f.temp) claimFresh(p, f.id);
    }
}

void DeskReplay::unqueued(DeskPlace& p, const QString& id) {
    if (!running()) releaseFresh(p);
    callers_.erase(id);
}

void DeskReplay::changedHere(const DeskPlace& p) {
    if (Marks* m = const_cast<Marks*>(marksOf(p))) m->backoff.clear();
}

rt::Task<std::optional<DeskReplay::Outcome>> DeskReplay::send(std::shared_ptr<DeskPlace> p, QString id,
                                                              RunContext run) {
    const rt::LiveToken token = core_.token();
    DeskCore& core = core_;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!core.current(p)) break;
        const DeskQueuedWrite* now = p->queue().find(id);
        if (!now || !now->waits() || pending_.count(id) || (attempt > 0 && core.link.offline()) || run.callerGone())
            break;
        auto pass = flush();
        bool broken = false;
        try {
            co_await pass;
        } catch (...) {
            broken = true;  // the write stays queued; the pass's failure is not this write's
        }
        if (!token) co_return std::nullopt;
        if (broken) break;
    }
    // A claim made for a pass that never ran is let go.
    if (!running() && releaseFresh(*p)) p->storeSoon();
    callers_.erase(id);
    const auto it = pending_.find(id);
    if (it == pending_.end()) co_return std::nullopt;
    Outcome outcome = std::move(it->second);
    pending_.erase(it);
    co_return outcome;
}

rt::Task<void> DeskReplay::retry(QString writeId) {
    auto p = core_.ensure();
    if (!p) co_return;
    const auto seq = p->queue().seqOf(writeId);
    // Only a refused write is sent again under a new key; one that still
    // waits may have reached the server already and keeps its key.
    if (!seq || p->queue().at(*seq).waits()) co_return;
    p->requeue(*seq, [](DeskQueuedWrite& w) {
        w.key = deskUuid();
        if (w.code == u"car_open") {
            rt::Json b = w.b();
            b["again"] = true;
            w.body = std::move(b);
        }
        if (w.reason == u"day_closed") w.today = true;
        w.code.reset();
        w.message.reset();
        w.reason.reset();
    });
    marks(*p).backoff.erase(writeId);
    auto t = saved(p, true);
    co_await std::move(t);
}

rt::Task<void> DeskReplay::discard(QString writeId) {
    auto p = core_.ensure();
    if (!p) co_return;
    p->drop(writeId);
    marks(*p).backoff.erase(writeId);
    auto t = saved(p, true);
    co_await std::move(t);
}

rt::Task<void> DeskReplay::seenNote(QString writeId) {
    auto p = core_.ensure();
    if (!p) co_return;
    p->markSeen(writeId);
    auto t = saved(p, false);
    co_await std::move(t);
}

rt::Task<void> DeskReplay::saved(std::shared_ptr<DeskPlace> p, bool thenPass) {
    const rt::LiveToken token = core_.token();
    {
        auto run = p->store();
        co_await run;
    }
    if (!token) co_return;
    core_.notify();
    if (!thenPass) co_return;
    auto pass = flush();
    co_await pass;
}

}  // namespace mer
