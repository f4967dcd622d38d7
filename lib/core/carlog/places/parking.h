#pragma once
// Where each vehicle was last parked and when it left: spots recorded by
// hand, from the platform's parked events, at the end of a measured trip or
// when a monitored drive stops. The six newest spots of a vehicle are kept.
#include "lib/core/base/json_view.h"
#include "lib/core/carlog/places/fix_stream.h"
#include "lib/core/directory/geo_point.h"
#include "runtime/channel.h"
#include "runtime/clock.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class KvStore;

enum class ParkedBy { hand, bluetooth, trip, watch };
// "hand", "bluetooth", "trip", "watch".
QString nameOf(ParkedBy by);
// "ParkedBy.hand", ...
QString toString(ParkedBy by);

struct ParkFix {
    GeoPoint point;
    double accuracy = 0;  // metres
    rt::Instant at;
    bool operator==(const ParkFix&) const = default;
};

// The device's position service for parking.
class ParkingSource {
public:
    virtual ~ParkingSource() = default;
    // One current position; none when there is none.
    virtual rt::Task<std::optional<ParkFix>> fix() = 0;
    // The positions while they change.
    virtual std::shared_ptr<FixStream<ParkFix>> follow() = 0;
};

// The desktop has no position: no fix, and a stream that has ended.
class NoParkingSource final : public ParkingSource {
public:
    rt::Task<std::optional<ParkFix>> fix() override { co_return std::nullopt; }
    std::shared_ptr<FixStream<ParkFix>> follow() override { return std::make_shared<EndedFixStream<ParkFix>>(); }
};

// A parking or a departure noticed by the platform while the program did not
// run; a departure has no fix.
struct ParkEvent {
    QString vehicleId;
    rt::Instant at;
    std::optional<ParkFix> fix;
};

// The platform side that watches a Bluetooth device per vehicle.
class ParkDriveLink {
public:
    virtual ~ParkDriveLink() = default;
    // The events queued since the last call.
    virtual rt::Task<std::vector<ParkEvent>> takeParked() = 0;
    // Stops watching the vehicle's device.
    virtual rt::Task<void> forgetParking(QString vehicleId) = 0;
};

// The drive link over the channel "mervane/drive". The desktop queues no
// events, so takeParked answers an empty list at once; forgetParking calls
// the platform method, which fails where no platform side answers it.
class ChannelParkDriveLink final : public ParkDriveLink {
public:
    static constexpr const char* kChannel = "mervane/drive";
    explicit ChannelParkDriveLink(rt::ChannelRegistry& registry = rt::ChannelRegistry::instance())
        : channel_(QString::fromLatin1(kChannel), registry) {}
    rt::Task<std::vector<ParkEvent>> takeParked() override { co_return std::vector<ParkEvent>{}; }
    rt::Task<void> forgetParking(QString vehicleId) override;

private:
    rt::MethodChannel channel_;
};

struct ParkedSpot {
    QString vehicleId;  // from the key the spot was read from; not stored
    GeoPoint point;
    double accuracy = 0;  // metres
    rt::Instant at;
    ParkedBy by = ParkedBy::hand;
    QString note;
    std::optional<rt::Instant> leftAt;  // none while the car is still there

    bool open() const { return !leftAt; }

    static std::optional<ParkedSpot> of(const QString& vehicleId, JsonView json);
    // "lat", "lng", "acc", "at", "by", "note", "left" (null while open).
    rt::Json toJson() const;
    // An absent argument keeps the spot's value.
    ParkedSpot copy(std::optional<rt::Instant> leftAt = std::nullopt, std::optional<QString> note = std::nullopt) const;

    bool operator==(const ParkedSpot&) const = default;
};

// Keys: "parking.<vehicleId>" (the spots, newest first, at most six),
// "parking.auto" ("1" while automatic parking is on), "parking.bt.<vehicleId>"
// (the device watched for the vehicle).
class Parking {
public:
    static constexpr int kKept = 6;
    // A fix from the platform less sure than this is not recorded.
    static constexpr double kMaxAccuracyM = 120;
    // Within this time and radius of the open spot the car has not moved.
    static constexpr rt::Micros kSamePlaceWindow = rt::minutes(15);
    static constexpr double kSamePlaceMinM = 60;
    // An open spot counts as where the car stands for this long.
    static constexpr rt::Micros kStandingFor = rt::hours(24 * 14);

    // Every reference must outlive this object.
    Parking(KvStore& kv, ParkingSource& source, ParkDriveLink& link, rt::Clock& clock);
    Parking(const Parking&) = delete;
    Parking& operator=(const Parking&) = delete;

    // Called with the vehicle id whenever a new spot is recorded, before it
    // is stored.
    void setOnParked(std::function<void(const QString& vehicleId)> hook) { onParked_ = std::move(hook); }

    std::vector<ParkedSpot> spots(const QString& vehicleId) const;
    std::optional<ParkedSpot> last(const QString& vehicleId) const;
    // The newest spot while it is open and at most 14 days old.
    std::optional<ParkedSpot> standing(const QString& vehicleId) const;

    rt::Task<std::optional<ParkedSpot>> put(QString vehicleId, ParkFix fix, ParkedBy by);
    rt::Task<std::optional<ParkedSpot>> parkHere(QString vehicleId, ParkedBy by = ParkedBy::hand);
    // `at` defaults to now.
    rt::Task<void> left(QString vehicleId, std::optional<rt::Instant> at = std::nullopt);
    // Records the events the platform handed over, oldest first.
    rt::Task<void> collect();
    rt::Task<void> forgetVehicle(QString vehicleId);
    rt::Task<void> unwatch(QString vehicleId);
    std::optional<QString> watched(const QString& vehicleId) const;

    bool autoOn() const;
    rt::Task<void> setAuto(bool on);

    int addListener(std::function<void()> listener);
    void removeListener(int id);

    static QString keyOf(const QString& vehicleId) { return QStringLiteral("parking.") + vehicleId; }
    static QString watchKeyOf(const QString& vehicleId) { return QStringLiteral("parking.bt.") + vehicleId; }
    static constexpr const char* kAutoKey = "parking.auto";

private:
    rt::Task<void> write(QString vehicleId, std::vector<ParkedSpot> spots);
    void notifyListeners();

    KvStore& kv_;
    ParkingSource& source_;
    ParkDriveLink& link_;
    rt::Clock& clock_;
    std::function<void(const QString&)> onParked_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    rt::Liveness live_;
};

}  // namespace mer
