#pragma once
// Measures one live trip from the device's location fixes: adds up the
// distance between good fixes while rejecting noise and jumps, keeps its
// state so that a trip cut off by a restart can be taken up, and hands the
// trip back when stopped.
#include "lib/core/carlog/places/fix_stream.h"
#include "lib/core/directory/geo_point.h"
#include "runtime/clock.h"
#include "runtime/instant.h"
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace mer {

class KvStore;

struct TripFix {
    GeoPoint point;
    double accuracy = 0;  // metres
    rt::Instant at;
    bool operator==(const TripFix&) const = default;
};

// The platform's location while a trip is measured; it shows a notice with
// `title` and `text` meanwhile. None when it gives no fixes.
class TripSource {
public:
    virtual ~TripSource() = default;
    virtual rt::Task<std::shared_ptr<FixStream<TripFix>>> start(QString title, QString text) = 0;
};

// The desktop has no location: no trip can start.
class NoTrips final : public TripSource {
public:
    rt::Task<std::shared_ptr<FixStream<TripFix>>> start(QString, QString) override {
        co_return std::shared_ptr<FixStream<TripFix>>();
    }
};

struct StoppedTrip {
    rt::Instant endedAt;
    double km = 0;
    rt::Instant startedAt;
    QString vehicleId;
    bool operator==(const StoppedTrip&) const = default;
};

struct UnfinishedTrip {
    double km = 0;
    rt::Instant lastAt;  // the last save
    rt::Instant startedAt;
    QString vehicleId;
    bool operator==(const UnfinishedTrip&) const = default;
};

// Stored under "trip.running" while a trip runs: {"v", "at", "km", "last"}.
class TripTracker {
public:
    static constexpr const char* kKey = "trip.running";
    // Fixes less sure than this are not even kept as the last fix.
    static constexpr double kLastFixAccuracyM = 120;
    // Fixes less sure than this never move the distance.
    static constexpr double kStepAccuracyM = 40;
    static constexpr double kMinStepKm = 0.012;
    static constexpr double kJumpKmh = 260;
    static constexpr int kStepsPerSave = 10;
    static constexpr double kMinTripKm = 0.2;

    // Every reference must outlive this object.
    TripTracker(KvStore& store, TripSource& source, rt::Clock& clock);
    ~TripTracker();
    TripTracker(const TripTracker&) = delete;
    TripTracker& operator=(const TripTracker&) = delete;

    // True when a trip runs afterwards.
    rt::Task<bool> start(QString vehicleId, QString title, QString text);
    // The trip when it reached 0.2 km; the state is forgotten either way.
    rt::Task<std::optional<StoppedTrip>> stop();
    // Clears the trip and its stored state; a running stream stays subscribed.
    rt::Task<void> forget();
    // The trip a restart cut off, from the stored state; none while running.
    std::optional<UnfinishedTrip> unfinished() const;

    bool running() const { return subscription_ != nullptr; }
    double km() const { return km_; }
    const std::optional<QString>& vehicleId() const { return vehicleId_; }
    const std::optional<TripFix>& lastFix() const { return lastFix_; }

    // One fix of the stream.
    void add(const TripFix& fix);

    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    rt::Task<void> keep();
    void notifyListeners();

    KvStore& store_;
    TripSource& source_;
    rt::Clock& clock_;
    std::shared_ptr<FixStream<TripFix>> subscription_;
    std::optional<QString> vehicleId_;
    std::optional<rt::Instant> startedAt_;
    double km_ = 0;
    std::optional<TripFix> lastPoint_;
    std::optional<TripFix> jump_;
    std::optional<TripFix> lastFix_;
    qint64 sinceKeep_ = 0;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    rt::Liveness live_;
};

}  // namespace mer
