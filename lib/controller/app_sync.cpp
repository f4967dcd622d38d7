// The sync cycle (one shared run; calls during a pass cause exactly one more
// pass), the event feeds and the quiet refreshes and poll.
#include "lib/controller/app_controller.h"

#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/carlog/carlog_stores.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/desk/offline/offline.h"
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/calls/account_api.h"
#include "lib/core/service/calls/vehicle_api.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/store/shop_repo.h"
#include "runtime/time.h"

#include <QSet>
#include <algorithm>
#include <coroutine>
#include <functional>
#include <memory>
#include <exception>
#include <utility>

namespace mer {

namespace {

// Bounds one pull: at 50 events a page, 40 pages hold 2000. A longer backlog goes on from the
// stored cursor at the next pull.
constexpr int kEventPages = 40;
// pullEvents takes a page with fewer events than this as the last one, so the number has to agree
// with the page size the service uses.
constexpr int kEventPageSize = 50;
constexpr rt::Micros kPollEvery = rt::Micros(15'000'000);
// Measured from the start of the last pass, not from its end.
constexpr rt::Micros kStaleAfter = rt::Micros(20'000'000);

}  // namespace

namespace {

// Holds a run back until the controller has kept its future: the first steps
// of a pass may complete without pausing, and a syncAll made from inside
// them must find the run already there.
struct StartGate {
    bool open = false;
    std::coroutine_handle<> waiting;
};

// Parks the run's handle in the gate while that is closed, and does not suspend at all once it is
// open.
struct StartGateAwaiter {
    std::shared_ptr<StartGate> gate;
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiting = h; }
    void await_resume() const noexcept {}
};

// Both parameters are taken by value, so the gate and the closure live in this coroutine's frame
// for as long as the work runs.
rt::Task<void> afterGate(std::shared_ptr<StartGate> gate, std::function<rt::Task<void>()> work) {
    StartGateAwaiter opened{gate};
    co_await opened;
    co_await work();
}

}  // namespace

rt::Task<void> AppController::syncAll() {
    // A call during a run only raises the flag and then waits for that same run, so its await ends
    // after the extra pass, not after the pass it interrupted.
    if (syncRun_.valid() && !syncRun_.isDone()) {
        syncAgain_ = true;
    } else {
        auto gate = std::make_shared<StartGate>();
        syncRun_ = rt::SharedFuture<void>::start(afterGate(gate, [this] { return syncUntilSettled(); }));
        // Opened before the resume: a run that has already reached the gate is resumed by the next
        // line, and one that gets there later walks straight through.
        gate->open = true;
        if (const auto h = std::exchange(gate->waiting, nullptr)) h.resume();
    }
    // A copy, as syncRun_ may be replaced by a later run while this caller is still waiting.
    const rt::SharedFuture<void> running = syncRun_;
    co_await running;
}

rt::Task<void> AppController::syncUntilSettled() {
    co_await rt::ownedBy(live_.token());
    for (;;) {
        // Cleared before the pass, not after it: a request made while syncOnce is suspended must
        // still be seen by the check below.
        syncAgain_ = false;
        co_await syncOnce();
        if (!syncAgain_) co_return;
    }
}

rt::Task<void> AppController::syncIfStale() {
    // With a pass begun 12 seconds ago this returns; at exactly 20 seconds, or when no pass has
    // begun yet, it syncs. A failed pass counts too, as the time is set when a pass begins.
    if (syncStartedAt_ && d_.clock->now() - *syncStartedAt_ < kStaleAfter) co_return;
    co_await syncAll();
}

void AppController::startPolling() {
    // Cancelled first, so that calling this again leaves one poll and not two.
    poll_.cancel();
    poll_ = rt::Timer(
        *d_.clock, kPollEvery,
        [this] {
            // The controller and the token are passed as parameters because a coroutine copies
            // those into its frame; captures would be lost with the temporary closure once this
            // statement ends.
            rt::spawn([](AppController* self, rt::LiveToken alive) -> rt::Task<void> {
                // The token is tested first: self may be read only while the controller is alive.
                if (!alive || self->disposed_) co_return;
                if (!self->online_) {
                    co_await self->probeService();
                    co_return;
                }
                co_await self->refreshEventsQuietly(false);
            }(this, live_.token()));
        },
        true);
}

void AppController::sawService(bool reached) {
    // Only the step from offline to online starts a sync; further successes while online just set
    // the flag again.
    const bool back = reached && !online_;
    online_ = reached;
    if (!back || syncing_ || disposed_) return;
    // What was kept here while offline goes at once, through the one sync.
    rt::spawn(syncAll());
}

rt::Task<void> AppController::probeService() {
    if (syncing_ || online_) co_return;
    co_await rt::ownedBy(live_.token());
    bool reached = true;
    try {
        co_await AccountApi(*api_).health();
    } catch (const NetworkException&) {
        reached = false;
    } catch (const ApiException&) {
        // An answer all the same: the service is there.
    }
    // A failed probe changes nothing, so listeners are not told at each poll while offline.
    if (!reached) co_return;
    sawService(true);
    notifyListeners();
}

// A changed car counts as one item on top of its waiting records: a dirty car with 3 waiting and
// an unchanged one with 2 give 6.
qsizetype AppController::waitingToSend() {
    qsizetype n = 0;
    for (const Vehicle& v : vehicles_) {
        if (v.dirty) ++n;
        n += carlog_->waiting(v.id);
    }
    return n;
}

rt::Task<void> AppController::syncOnce() {
    co_await rt::ownedBy(live_.token());
    // While this is set, sawService starts no sync, and probeService and refreshEventsQuietly
    // return at once.
    syncing_ = true;
    syncStartedAt_ = d_.clock->now();
    syncError_.reset();
    notifyListeners();

    // Health: unsigned, never ends the pass.
    try {
        const HealthInfo health = co_await AccountApi(*api_).health();
        simEnabled_ = health.simEnabled;
        online_ = true;
        co_await d_.kv->setString(QStringLiteral("state.simEnabled"), health.simEnabled ? "1" : "0");
    } catch (const NetworkException&) {
        // The pass still goes on to syncSteps, which tries the catalog and then stops at its own
        // online check.
        online_ = false;
    } catch (const ApiException& e) {
        syncError_ = e.code();
    }

    try {
        co_await syncSteps();
    } catch (const NetworkException&) {
        online_ = false;
        syncError_ = QStringLiteral("offline");
    } catch (const ApiException& e) {
        syncError_ = e.code();
    } catch (const std::exception&) {
        syncError_ = QStringLiteral("server_error");
    }
    syncing_ = false;
    notifyListeners();
}

// Steps 3 to 19 of a pass; a failure ends the pass where it happens.
rt::Task<void> AppController::syncSteps() {
    co_await rt::ownedBy(live_.token());
    {
        // Being offline can come back as an outcome instead of an exception, so the flag the next
        // steps depend on is lowered here.
        const SyncOutcome outcome = co_await catalog_->sync();
        if (outcome == SyncOutcome::offline) online_ = false;
    }
    if (online_) {
        co_await directoryRepo().refresh();
    }
    if (online_) co_await syncSteps_->refreshGuide();
    if (online_) co_await shopRepo().refresh();
    if (!online_) {
        syncError_ = QStringLiteral("offline");
        co_return;
    }

    co_await session_->ensureAuth();
    co_await pushGarage();
    co_await pullGarage();

    const auto current = currentVehicle();
    // A copy, because the loop suspends and vehicles_ may change in the meantime, which would
    // break iteration over the member itself.
    const std::vector<Vehicle> garage = vehicles_;
    for (const Vehicle& v : garage) {
        co_await log_->whenLoaded(v.id);
        // The current car's log is synced in each pass, another car's only when it has entries
        // pending. With A current, B holding 2 pending and C none, A and B are synced.
        if ((current && current->id == v.id) || log_->pendingCount(v.id) > 0) co_await log_->sync(*api_, v.id);
    }
    // Asked again, as the current car may have changed while the logs were syncing.
    if (const auto now = currentVehicle()) co_await pullEvents(now->id, false);

    co_await syncSteps_->ownerSync();
    co_await refreshUser();
    if (user() && !user()->isGuest) co_await shopsAfterSync();
    if (place()) {
        const rt::SharedFuture<void> flushing = desk_->flush();
        co_await flushing;
    }
    co_await directoryRepo().refreshMyRatings();
    co_await syncSteps_->deliverInbox();
    co_await syncSteps_->syncOwnThemes();
    {
        co_await carScans().flush(authedRun());
    }
    if (user() && !user()->isGuest && shopRepo().shop().open) co_await shopRepo().refreshMine();

    if (const auto v = currentVehicle(); v && !v->dirty) {
        try {
            co_await syncSteps_->figuresAfterSync(v->id);
        } catch (const ApiException&) {
            // Ends this step quietly.
        }
    }
    co_await assistantAfterSync();

    {
        const AuthedRun run = authedRun();
        ApiClient* api = api_.get();
        // The closures hold the run and the client pointer, not the controller. The body is copied
        // into the call and not moved out, so running the call again sends the same usage.
        auto f = usage().flush([run, api](rt::Json body) -> rt::Task<void> {
            auto t = runAuthed(run, [api, body]() -> rt::Task<void> {
                co_await api->direct("POST", QStringLiteral("/me/usage"), body);
            });
            co_await std::move(t);
        });
        co_await std::move(f);
    }
    // Reached only when no step ended the pass early, so this marks the last completed pass, while
    // syncStartedAt_ marks the last attempt.
    lastDataSyncAt_ = d_.clock->now();
    co_await d_.kv->setString(QStringLiteral("state.lastDataSyncAt"), rt::isoUtc(*lastDataSyncAt_));
}

// Never fails: every failure inside is ignored.
rt::Task<void> AppController::assistantAfterSync() {
    co_await rt::ownedBy(live_.token());
    try {
        const AiAccess access = co_await assistant().refreshAccess();
        if (!access.granted) {
            co_await assistant().dropPack(*d_.blobs);
        }
        if (access.available && !aiConsented()) co_return;
        if (access.available) {
            // Has its own handler so that a refused pack refresh does not keep the review below
            // from running.
            try {
                co_await assistant().refreshPack(*d_.blobs, localeCode());
            } catch (const ApiException&) {
            }
        }
        const auto v = currentVehicle();
        if (!v || v->dirty) co_return;
        co_await syncSteps_->assistantReview(v->id);
    } catch (const std::exception&) {
    }
}

rt::Task<void> AppController::shopsAfterSync() {
    co_await rt::ownedBy(live_.token());
    // Failures stay in here, so the remaining steps of the pass still run.
    try {
        const MyShops shops = co_await loadMyShops();
        if (!shops.shops.empty()) {
            co_await syncSteps_->refreshRepairs();
        }
    } catch (const ApiException&) {
    } catch (const NetworkException&) {
    }
}

// ---- event feeds ----

VehicleFeed& AppController::feed(const QString& vehicleId) {
    // A feed is read from storage on first use and then kept in the map. The returned reference
    // points into the shared object, so code that suspends must hold the shared_ptr, as pullEvents
    // does.
    auto it = feeds_.find(vehicleId);
    if (it == feeds_.end())
        it = feeds_.insert(vehicleId, std::make_shared<VehicleFeed>(VehicleFeed::fromStoredJson(
                                          d_.kv->getJson(QStringLiteral("events.") + vehicleId))));
    return **it;
}

const VehicleFeed* AppController::currentFeed() {
    const auto v = currentVehicle();
    return v ? &feed(v->id) : nullptr;
}

LinkState AppController::linkState() {
    const VehicleFeed* f = currentFeed();
    return linkStateOf(online_, f ? f->provider : ProviderState());
}

rt::Task<void> AppController::persistFeed(QString vehicleId) {
    co_await d_.kv->setJson(QStringLiteral("events.") + vehicleId, feed(vehicleId).toStoredJson());
}

rt::Task<void> AppController::pullEvents(QString vehicleId, bool full) {
    co_await rt::ownedBy(live_.token());
    // The feed object stays the same while this runs unless the vehicle's
    // data is dropped meanwhile; then the answer is thrown away.
    feed(vehicleId);
    const std::shared_ptr<VehicleFeed> held = feeds_.value(vehicleId);
    qint64 cursor = full ? 0 : held->cursor;
    // Pages are gathered aside and the feed is touched only after the last one. A failure halfway
    // leaves events and cursor as they were, and the next pull asks for the same pages again.
    std::vector<CarEvent> collected;
    ProviderState provider;
    ApiClient* api = api_.get();
    for (int page = 0; page < kEventPages; ++page) {
        const qint64 after = cursor;
        auto t = authed<EventsPage>([api, vehicleId, after] { return VehicleApi(*api).events(vehicleId, after); });
        EventsPage got = co_await std::move(t);
        provider = got.provider;
        const std::size_t count = got.events.size();
        for (CarEvent& e : got.events) collected.push_back(std::move(e));
        // A cursor that does not advance would fetch the same page again, so the loop ends; the
        // events of that page are still kept.
        if (count == 0 || got.cursor <= after) break;
        cursor = got.cursor;
        // From cursor 120, a page of 50 ending at 170 and then one of 12 ending at 182 stop the
        // loop after two requests, with 182 as the new cursor.
        if (count < std::size_t(kEventPageSize)) break;
    }
    // Compares the objects, not the ids: a feed dropped and created anew for the same vehicle also
    // counts as another one.
    if (feeds_.value(vehicleId) != held) co_return;
    VehicleFeed& f = *held;
    if (full) {
        f.events = std::move(collected);
    } else {
        QSet<QString> have;
        for (const CarEvent& e : f.events) have.insert(e.id);
        for (CarEvent& e : collected)
            if (!have.contains(e.id)) {
                // Added as we go, so an event that comes twice within the pulled pages is also
                // stored once.
                have.insert(e.id);
                f.events.push_back(std::move(e));
            }
    }
    // Stable, so events with the same seq keep the order in which they were stored.
    std::stable_sort(f.events.begin(), f.events.end(), [](const CarEvent& a, const CarEvent& b) { return a.seq < b.seq; });
    // An ordinary pull moves the cursor only forward, so a slow one cannot undo the progress of
    // another that ended meanwhile. A full pull sets it even to a lower value.
    if (cursor > f.cursor || full) f.cursor = cursor;
    f.provider = provider;
    co_await persistFeed(vehicleId);
}

rt::Task<void> AppController::pushBook(QString vehicleId) {
    // Needs a sign-in and a car still in the garage whose own changes have been sent.
    if (!token() || token()->isEmpty() || indexOf(vehicleId) < 0 || isDirty(vehicleId)) co_return;
    co_await rt::ownedBy(live_.token());
    try {
        co_await carlog_->push(authedRun(), *api_, CarLogStores::Which::book, vehicleId);
    } catch (const NetworkException&) {
    } catch (const ApiException&) {
    }
    notifyListeners();
}

rt::Task<void> AppController::afterBook(QString vehicleId, std::optional<QString> kind) {
    co_await rt::ownedBy(live_.token());
    // No kind means the change may concern anything, so notices are replanned as for a fine or a
    // part; other kinds are only pushed.
    if (!kind || *kind == u"fine" || *kind == u"part") {
        co_await planner_->replanNotices();
    }
    co_await pushBook(vehicleId);
}

rt::Task<void> AppController::refreshEventsQuietly(bool full) {
    const auto v = currentVehicle();
    if (!v || v->dirty || syncing_) co_return;
    co_await rt::ownedBy(live_.token());
    // Kept from before the pull, because sawService changes online_ and the choice of whom to
    // notify below compares the two.
    const bool wasOnline = online_;
    try {
        co_await pullEvents(v->id, full);
        sawService(true);
    } catch (const NetworkException&) {
        sawService(false);
    } catch (const ApiException&) {
        // An error answer still proves that the service was reached.
        sawService(true);
    }
    // The feed and the link are the home's; being reached or not is every area's.
    if (online_ == wasOnline)
        notifyAreas({AppArea::home});
    else
        notifyListeners();
}

rt::Task<void> AppController::syncLogQuietly(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    try {
        // The car goes up before its log. If pushGarage throws, the log push is skipped and the
        // entries wait.
        if (isDirty(vehicleId)) {
            co_await pushGarage();
        }
        co_await carlog_->push(authedRun(), *api_, CarLogStores::Which::log, vehicleId);
        sawService(true);
    } catch (const NetworkException&) {
        sawService(false);
    } catch (const ApiException&) {
    }
    notifyListeners();
}

}  // namespace mer
