/*
 * Fixes reach add() through the listener that start() sets on the source's stream; accepted steps
 * grow km_, and after every tenth one keep() is spawned to write the state. stop() detaches the
 * stream, builds the result and lets forget() clear memory and store, while unfinished() reads
 * back what keep() wrote. vehicleId_ and startedAt_ together mark a trip in progress: add() and
 * keep() do nothing without both.
 */
#include "lib/core/carlog/places/trip_tracker.h"

#include "lib/core/base/json_view.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/json.h"
#include "runtime/time.h"

#include <cstdlib>

namespace mer {

namespace {

std::optional<rt::Instant> tripTime(JsonView v) {
    const std::optional<QString> text = v.str();
    if (!text) return std::nullopt;
    return rt::parseIso(QStringView(*text));
}

double tripKmh(double km, double seconds) { return km / seconds * 3600; }

}  // namespace

TripTracker::TripTracker(KvStore& store, TripSource& source, rt::Clock& clock)
    : store_(store), source_(source), clock_(clock) {}

TripTracker::~TripTracker() {
    // The stream is shared and may outlive the tracker, so its listener, which captures `this`, is
    // replaced by an empty one.
    if (subscription_) subscription_->listen({});
}

rt::Task<bool> TripTracker::start(QString vehicleId, QString title, QString text) {
    if (subscription_) co_return true;
    const rt::LiveToken alive = live_.token();
    co_await rt::ownedBy(alive);
    std::shared_ptr<FixStream<TripFix>> stream = co_await source_.start(title, text);
    if (!stream) co_return false;
    if (subscription_) co_return true;  // another start won meanwhile
    vehicleId_ = vehicleId;
    startedAt_ = clock_.now();
    km_ = 0;
    lastPoint_.reset();
    lastFix_.reset();
    jump_.reset();
    sinceKeep_ = 0;
    subscription_ = stream;
    // Saved once before any step, so a restart ahead of the tenth step still finds the trip, with
    // 0 km.
    co_await keep();
    stream->listen([this, alive](const TripFix& fix) {
        if (alive) add(fix);
    });
    notifyListeners();
    co_return true;
}

void TripTracker::add(const TripFix& fix) {
    if (!vehicleId_ || !startedAt_) return;  // forgotten while the stream still runs
    if (fix.accuracy <= kLastFixAccuracyM) lastFix_ = fix;
    if (fix.accuracy > kStepAccuracyM) return;
    if (!lastPoint_) {
        lastPoint_ = fix;
        return;
    }
    const double d = distanceKm(lastPoint_->point, fix.point);
    // Microseconds are cut to whole milliseconds, then turned into seconds: 1,234,567 gives 1.234.
    const double t = double((fix.at - lastPoint_->at).count() / 1000) / 1000;
    // lastPoint_ stays put on a short step, so slow movement adds up: 8 m is skipped, but 16 m
    // from the same point passes. The check on t also keeps tripKmh() from dividing by zero.
    if (t <= 0 || d < kMinStepKm) return;
    // A step must reach half the fix's accuracy: 40 m needs 20 m.
    if (d < fix.accuracy / 1000 * 0.5) return;
    if (tripKmh(d, t) > kJumpKmh) {
        // 5 km in 10 s is 1800 km/h. The first such fix is held as a candidate; if the next one
        // fits it at a plausible speed, that one becomes the new base, and the gap adds nothing to
        // km_.
        if (!jump_) {
            jump_ = fix;
            return;
        }
        const double fromJump = distanceKm(jump_->point, fix.point);
        // The extra millisecond keeps the span above zero for equal times.
        const double span = double(std::llabs((fix.at - jump_->at).count() / 1000)) / 1000 + 0.001;
        if (tripKmh(fromJump, span) > kJumpKmh) {
            jump_ = fix;
        } else {
            jump_.reset();
            lastPoint_ = fix;
        }
        return;
    }
    jump_.reset();
    lastPoint_ = fix;
    km_ += d;
    if (++sinceKeep_ >= kStepsPerSave) {
        sinceKeep_ = 0;
        rt::spawn(keep());
    }
    notifyListeners();
}

rt::Task<void> TripTracker::keep() {
    if (!vehicleId_ || !startedAt_) co_return;  // never a state without its trip
    rt::Json state = rt::Json::object();
    state["v"] = rt::toUtf8(*vehicleId_);
    state["at"] = rt::toUtf8(rt::isoUtcFull(*startedAt_));
    state["km"] = km_;
    state["last"] = rt::toUtf8(rt::isoUtcFull(clock_.now()));
    co_await store_.setJson(QString::fromLatin1(kKey), state);
}

rt::Task<std::optional<StoppedTrip>> TripTracker::stop() {
    co_await rt::ownedBy(live_.token());
    if (auto stream = std::move(subscription_)) {
        subscription_.reset();
        stream->listen({});
        co_await stream->cancel();
    }
    std::optional<StoppedTrip> trip;
    // Must precede forget(), which resets the fields read here.
    if (vehicleId_ && startedAt_ && km_ >= kMinTripKm) trip = StoppedTrip{clock_.now(), km_, *startedAt_, *vehicleId_};
    co_await forget();
    co_return trip;
}

rt::Task<void> TripTracker::forget() {
    vehicleId_.reset();
    startedAt_.reset();
    lastPoint_.reset();
    jump_.reset();
    lastFix_.reset();
    km_ = 0;
    sinceKeep_ = 0;
    co_await rt::ownedBy(live_.token());
    co_await store_.remove(QString::fromLatin1(kKey));
    notifyListeners();
}

std::optional<UnfinishedTrip> TripTracker::unfinished() const {
    if (subscription_) return std::nullopt;
    const std::optional<rt::Json> state = store_.getJson(QString::fromLatin1(kKey));
    if (!state) return std::nullopt;
    const JsonView trip(*state);
    if (!trip.isObject()) return std::nullopt;
    const std::optional<rt::Instant> at = tripTime(trip["at"]);
    const std::optional<rt::Instant> last = tripTime(trip["last"]);
    std::optional<QString> v = trip["v"].text();
    const std::optional<double> km = trip["km"].real();
    if (!at || !last || !v || !km) return std::nullopt;
    return UnfinishedTrip{*km, *last, *at, std::move(*v)};
}

int TripTracker::addListener(std::function<void()> listener) {
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void TripTracker::removeListener(int id) { listeners_.erase(id); }

void TripTracker::notifyListeners() {
    // The copy lets a listener add or remove listeners during the round.
    const auto copy = listeners_;
    for (const auto& [id, fn] : copy)
        if (fn) fn();
}

}  // namespace mer
