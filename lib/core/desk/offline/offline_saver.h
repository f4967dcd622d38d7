#pragma once
// Writes what changed in one workshop's desk (its queue, its answer cache) to
// the stores, one save at a time: every change made while a save runs goes
// with one more round of the same save, so a caller that waits gets a round
// that holds its change, and no more than one round starts in one turn.
//
// A full round writes everything changed, in one transaction; a claims round
// writes the claims alone, so that a replay can store the claim of each write
// it is about to send without writing the queue again. While a replay sends,
// full rounds are spaced by kSpacing on the desk's clock, and every round is
// committed aside (KvStore::setAllInBackground), so the replay sends on while the
// store syncs its commit.
#include "lib/core/desk/offline/offline_cache.h"
#include "lib/core/desk/offline/offline_state.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QString>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace mer {

class BlobStore;

class DeskSaver {
public:
    static constexpr std::chrono::milliseconds kSpacing{100};

    DeskSaver(KvStore& kv, BlobStore& blobs, rt::Clock& clock, DeskQueue& queue, DeskCache& cache,
              rt::LiveToken alive);
    DeskSaver(const DeskSaver&) = delete;
    DeskSaver& operator=(const DeskSaver&) = delete;

    // What the rounds keep alive while they run (the state that owns this).
    void setOwner(std::weak_ptr<void> owner) { owner_ = std::move(owner); }

    // Ends with a round that holds every change made so far.
    rt::SharedFuture<void> save();
    // Ends once the claims as they are now are stored.
    rt::SharedFuture<void> saveClaims();
    // A save nobody waits for: with the one running, else at the next turn
    // of the event loop (a timer of no delay on the desk's clock).
    void saveSoon();
    // While a replay sends: a save when none ran for kSpacing; otherwise the
    // change goes with a later one (the end of the pass saves in any case).
    void saveSpaced();
    // A save put off to the next turn starts now (the desk is about to let
    // this state go): what it holds is not lost with it.
    void startPutOff();
    bool saving() const { return run_.valid() && !run_.isDone(); }
    // The save running now (or the last one).
    rt::SharedFuture<void> running() const { return run_; }
    bool dirty() const { return queue_.dirty() || cache_.dirty(); }
    // Ends once nothing waits to be written: a save put off starts now, and
    // a removal of stored entries let go that runs is waited for.
    rt::Task<void> settle();

    // Stored entries let go are removed in one transaction committed aside,
    // only while no replay pass holds them back.
    void holdRemovals() { ++holds_; }
    void releaseRemovals();

private:
    rt::SharedFuture<void> start();
    rt::Task<void> rounds();
    rt::Task<void> removeLetGo();
    void startRemoval();

    KvStore& kv_;
    BlobStore& blobs_;
    rt::Clock& clock_;
    DeskQueue& queue_;
    DeskCache& cache_;
    rt::LiveToken alive_;
    std::weak_ptr<void> owner_;

    rt::SharedFuture<void> run_;
    bool wantAll_ = false;
    bool wantClaims_ = false;
    std::optional<rt::Instant> lastAll_;  // start of the last full round
    rt::Timer later_;

    std::deque<std::pair<QString, QString>> letGo_;  // (key, blob)
    bool removing_ = false;
    rt::SharedFuture<void> removal_;  // the removal running now (or the last one)
    int holds_ = 0;
};

}  // namespace mer
