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

constexpr int kEventPages = 40;
constexpr int kEventPageSize = 50;
constexpr rt::Micros kPollEvery = rt::Micros(15'000'000);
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

struct StartGateAwaiter {
    std::shared_ptr<StartGate> gate;
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiting = h; }
    void await_resume() const noexcept {}
};

rt::Task<void> afterGate(std::shared_ptr<StartGate> gate, std::function<rt::Task<void>()> work) {
    StartGateAwaiter opened{gate};
    co_await opened;
    auto t = work();
    co_await std::move(t);
}

}  // namespace

rt::Task<void> AppController::syncAll() {
    if (syncRun_.valid() && !syncRun_.isDone()) {
        syncAgain_ = true;
    } else {
        auto gate = std::make_shared<StartGate>();
        syncRun_ = rt::SharedFuture<void>::start(afterGate(gate, [this] { return syncUntilSettled(); }));
        gate->open = true;
        if (const auto h = std::exchange(gate->waiting, nullptr)) h.resume();
    }
    const rt::SharedFuture<void> running = syncRun_;
    co_await running;
}

rt::Task<void> AppController::syncUntilSettled() {
    const rt::LiveToken alive = live_.token();
    for (;;) {
        syncAgain_ = false;
        auto pass = syncOnce();
        co_await std::move(pass);
        if (!alive || !syncAgain_) co_return;
    }
}

rt::Task<void> AppController::syncIfStale() {
    if (syncStartedAt_ && d_.clock->now() - *syncStartedAt_ < kStaleAfter) co_return;
    auto s = syncAll();
    co_await std::move(s);
}

void AppController::startPolling() {
    poll_.cancel();
    poll_ = rt::Timer(
        *d_.clock, kPollEvery,
        [this] {
            rt::spawn([](AppController* self, rt::LiveToken alive) -> rt::Task<void> {
                if (!alive || self->disposed_) co_return;
                if (!self->online_) {
                    auto p = self->probeService();
                    co_await std::move(p);
                    co_return;
                }
                auto r = self->refreshEventsQuietly(false);
                co_await std::move(r);
            }(this, live_.token()));
        },
        true);
}

void AppController::sawService(bool reached) {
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
        auto h = AccountApi(*api_).health();
        co_await std::move(h);
    } catch (const NetworkException&) {
        reached = false;
    } catch (const ApiException&) {
        // An answer all the same: the service is there.
    }
    if (!reached) co_return;
    sawService(true);
    notifyListeners();
}

qsizetype AppController::waitingToSend() {
    qsizetype n = 0;
    for (const Vehicle& v : vehicles_) {
        if (v.dirty) ++n;
        n += carlog_->waiting(v.id);
    }
    return n;
}

rt::Task<void> AppController::syncOnce() {
    const rt::LiveToken alive = live_.token();
    syncing_ = true;
    syncStartedAt_ = d_.clock->now();
    syncError_.reset();
    notifyListeners();

    // Health: unsigned, never ends the pass.
    try {
        auto h = AccountApi(*api_).health();
        const HealthInfo health = co_await std::move(h);
        if (!alive) co_return;
        simEnabled_ = health.simEnabled;
        online_ = true;
        auto w = d_.kv->setString(QStringLiteral("state.simEnabled"), health.simEnabled ? "1" : "0");
        co_await std::move(w);
        if (!alive) co_return;
    } catch (const NetworkException&) {
        if (!alive) co_return;
        online_ = false;
    } catch (const ApiException& e) {
        if (!alive) co_return;
        syncError_ = e.code();
    }

    try {
        auto steps = syncSteps();
        co_await std::move(steps);
    } catch (const NetworkException&) {
        if (!alive) co_return;
        online_ = false;
        syncError_ = QStringLiteral("offline");
    } catch (const ApiException& e) {
        if (!alive) co_return;
        syncError_ = e.code();
    } catch (const std::exception&) {
        if (!alive) co_return;
        syncError_ = QStringLiteral("server_error");
    }
    if (!alive) co_return;
    syncing_ = false;
    notifyListeners();
}

// Steps 3 to 19 of a pass; a failure ends the pass where it happens.
rt::Task<void> AppController::syncSteps() {
    const rt::LiveToken alive = live_.token();
#define MER_AWAIT(expr)                \
    {                                  \
        auto step_ = (expr);           \
        co_await std::move(step_);     \
        if (!alive) co_return;         \
    }

    {
        auto c = catalog_->sync();
        const SyncOutcome outcome = co_await std::move(c);
        if (!alive) co_return;
        if (outcome == SyncOutcome::offline) online_ = false;
    }
    if (online_) {
        auto r = directoryRepo().refresh();
        co_await std::move(r);
        if (!alive) co_return;
    }
    if (online_) MER_AWAIT(syncSteps_->refreshGuide());
    if (online_) MER_AWAIT(shopRepo().refresh());
    if (!online_) {
        syncError_ = QStringLiteral("offline");
        co_return;
    }

    MER_AWAIT(session_->ensureAuth());
    MER_AWAIT(pushGarage());
    MER_AWAIT(pullGarage());

    const auto current = currentVehicle();
    const std::vector<Vehicle> garage = vehicles_;
    for (const Vehicle& v : garage) {
        MER_AWAIT(log_->whenLoaded(v.id));
        if ((current && current->id == v.id) || log_->pendingCount(v.id) > 0) MER_AWAIT(log_->sync(*api_, v.id));
    }
    if (const auto now = currentVehicle()) MER_AWAIT(pullEvents(now->id, false));

    MER_AWAIT(syncSteps_->ownerSync());
    MER_AWAIT(refreshUser());
    if (user() && !user()->isGuest) MER_AWAIT(shopsAfterSync());
    if (place()) {
        const rt::SharedFuture<void> flushing = desk_->flush();
        co_await flushing;
        if (!alive) co_return;
    }
    MER_AWAIT(directoryRepo().refreshMyRatings());
    MER_AWAIT(syncSteps_->deliverInbox());
    MER_AWAIT(syncSteps_->syncOwnThemes());
    {
        auto f = carScans().flush(authedRun());
        co_await std::move(f);
        if (!alive) co_return;
    }
    if (user() && !user()->isGuest && shopRepo().shop().open) MER_AWAIT(shopRepo().refreshMine());

    if (const auto v = currentVehicle(); v && !v->dirty) {
        try {
            auto f = syncSteps_->figuresAfterSync(v->id);
            co_await std::move(f);
        } catch (const ApiException&) {
            // Ends this step quietly.
        }
        if (!alive) co_return;
    }
    MER_AWAIT(assistantAfterSync());

    {
        const AuthedRun run = authedRun();
        ApiClient* api = api_.get();
        auto f = usage().flush([run, api](rt::Json body) -> rt::Task<void> {
            auto t = runAuthed(run, [api, body]() -> rt::Task<void> {
                auto c = api->direct("POST", QStringLiteral("/me/usage"), body);
                co_await std::move(c);
            });
            co_await std::move(t);
        });
        co_await std::move(f);
        if (!alive) co_return;
    }
    lastDataSyncAt_ = d_.clock->now();
    MER_AWAIT(d_.kv->setString(QStringLiteral("state.lastDataSyncAt"), rt::isoUtc(*lastDataSyncAt_)));
#undef MER_AWAIT
}

// Never fails: every failure inside is ignored.
rt::Task<void> AppController::assistantAfterSync() {
    const rt::LiveToken alive = live_.token();
    try {
        auto r = assistant().refreshAccess();
        const AiAccess access = co_await std::move(r);
        if (!alive) co_return;
        if (!access.granted) {
            auto d = assistant().dropPack(*d_.blobs);
            co_await std::move(d);
            if (!alive) co_return;
        }
        if (access.available && !aiConsented()) co_return;
        if (access.available) {
            try {
                auto p = assistant().refreshPack(*d_.blobs, localeCode());
                co_await std::move(p);
            } catch (const ApiException&) {
            }
            if (!alive) co_return;
        }
        const auto v = currentVehicle();
        if (!v || v->dirty) co_return;
        auto review = syncSteps_->assistantReview(v->id);
        co_await std::move(review);
    } catch (const std::exception&) {
    }
}

rt::Task<void> AppController::shopsAfterSync() {
    const rt::LiveToken alive = live_.token();
    try {
        auto l = loadMyShops();
        const MyShops shops = co_await std::move(l);
        if (!alive) co_return;
        if (!shops.shops.empty()) {
            auto r = syncSteps_->refreshRepairs();
            co_await std::move(r);
        }
    } catch (const ApiException&) {
    } catch (const NetworkException&) {
    }
}

// ---- event feeds ----

VehicleFeed& AppController::feed(const QString& vehicleId) {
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
    auto w = d_.kv->setJson(QStringLiteral("events.") + vehicleId, feed(vehicleId).toStoredJson());
    co_await std::move(w);
}

rt::Task<void> AppController::pullEvents(QString vehicleId, bool full) {
    const rt::LiveToken alive = live_.token();
    // The feed object stays the same while this runs unless the vehicle's
    // data is dropped meanwhile; then the answer is thrown away.
    feed(vehicleId);
    const std::shared_ptr<VehicleFeed> held = feeds_.value(vehicleId);
    qint64 cursor = full ? 0 : held->cursor;
    std::vector<CarEvent> collected;
    ProviderState provider;
    ApiClient* api = api_.get();
    for (int page = 0; page < kEventPages; ++page) {
        const qint64 after = cursor;
        auto t = authed<EventsPage>([api, vehicleId, after] { return VehicleApi(*api).events(vehicleId, after); });
        EventsPage got = co_await std::move(t);
        if (!alive) co_return;
        provider = got.provider;
        const std::size_t count = got.events.size();
        for (CarEvent& e : got.events) collected.push_back(std::move(e));
        if (count == 0 || got.cursor <= after) break;
        cursor = got.cursor;
        if (count < std::size_t(kEventPageSize)) break;
    }
    if (feeds_.value(vehicleId) != held) co_return;
    VehicleFeed& f = *held;
    if (full) {
        f.events = std::move(collected);
    } else {
        QSet<QString> have;
        for (const CarEvent& e : f.events) have.insert(e.id);
        for (CarEvent& e : collected)
            if (!have.contains(e.id)) {
                have.insert(e.id);
                f.events.push_back(std::move(e));
            }
    }
    std::stable_sort(f.events.begin(), f.events.end(), [](const CarEvent& a, const CarEvent& b) { return a.seq < b.seq; });
    if (cursor > f.cursor || full) f.cursor = cursor;
    f.provider = provider;
    auto p = persistFeed(vehicleId);
    co_await std::move(p);
}

rt::Task<void> AppController::pushBook(QString vehicleId) {
    if (!token() || token()->isEmpty() || indexOf(vehicleId) < 0 || isDirty(vehicleId)) co_return;
    const rt::LiveToken alive = live_.token();
    try {
        auto run = carlog_->push(authedRun(), *api_, CarLogStores::Which::book, vehicleId);
        co_await std::move(run);
    } catch (const NetworkException&) {
    } catch (const ApiException&) {
    }
    if (!alive) co_return;
    notifyListeners();
}

rt::Task<void> AppController::afterBook(QString vehicleId, std::optional<QString> kind) {
    const rt::LiveToken alive = live_.token();
    if (!kind || *kind == u"fine" || *kind == u"part") {
        auto r = planner_->replanNotices();
        co_await std::move(r);
        if (!alive) co_return;
    }
    auto p = pushBook(vehicleId);
    co_await std::move(p);
}

rt::Task<void> AppController::refreshEventsQuietly(bool full) {
    const auto v = currentVehicle();
    if (!v || v->dirty || syncing_) co_return;
    const rt::LiveToken alive = live_.token();
    const bool wasOnline = online_;
    try {
        auto p = pullEvents(v->id, full);
        co_await std::move(p);
        if (!alive) co_return;
        sawService(true);
    } catch (const NetworkException&) {
        if (!alive) co_return;
        sawService(false);
    } catch (const ApiException&) {
        if (!alive) co_return;
        sawService(true);
    }
    if (!alive) co_return;
    // The feed and the link are the home's; being reached or not is every area's.
    if (online_ == wasOnline)
        notifyAreas({AppArea::home});
    else
        notifyListeners();
}

rt::Task<void> AppController::syncLogQuietly(QString vehicleId) {
    const rt::LiveToken alive = live_.token();
    try {
        if (isDirty(vehicleId)) {
            auto p = pushGarage();
            co_await std::move(p);
            if (!alive) co_return;
        }
        auto s = carlog_->push(authedRun(), *api_, CarLogStores::Which::log, vehicleId);
        co_await std::move(s);
        if (!alive) co_return;
        sawService(true);
    } catch (const NetworkException&) {
        if (!alive) co_return;
        sawService(false);
    } catch (const ApiException&) {
    }
    if (!alive) co_return;
    notifyListeners();
}

}  // namespace mer
