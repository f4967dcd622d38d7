#pragma once
// What the controller's actions take from the services that live beside it:
// the owner features (service records, expenses, papers, odometer points and
// the cached reminders), the trip tracker, parking, the driver-shift desk,
// the drive monitor's drives and the device position. The features beside
// the core serve FeaturePorts over the real services; tests give a fake.
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/places/parking.h"
#include "lib/core/carlog/places/trip_tracker.h"
#include "lib/core/directory/geo_point.h"
#include "lib/core/drive/drive_record.h"
#include "lib/core/notices/mer_point.h"
#include "lib/core/records/passport.h"
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace mer {

class DriveMonitor;
class OwnerFeatures;

class ActionPorts {
public:
    virtual ~ActionPorts() = default;

    // ---- the owner features ----
    // The live service records in their stored order.
    virtual std::vector<ServiceRecord> records(const QString& vehicleId) = 0;
    virtual std::vector<Expense> expenses(const QString& vehicleId) = 0;
    virtual std::vector<CarDocument> documents(const QString& vehicleId) = 0;
    virtual std::vector<MerPoint> odometerPoints(const QString& vehicleId) = 0;
    // The reminder items of the cached reminders view; empty when none is cached.
    virtual std::vector<Reminder> reminders(const QString& vehicleId) = 0;

    // ---- drives ----
    // The vehicle's drive records, newest first.
    virtual std::vector<DriveRecord> drives(const QString& vehicleId) = 0;

    // ---- the trip tracker ----
    // The last fix at most 120 metres uncertain.
    virtual std::optional<TripFix> lastTripFix() = 0;
    virtual std::optional<QString> trackedVehicle() = 0;
    // The trip when it reached 0.2 km; the tracker forgets its state either way.
    virtual rt::Task<std::optional<StoppedTrip>> stopTrip() = 0;
    virtual std::optional<UnfinishedTrip> unfinishedTrip() = 0;
    virtual rt::Task<void> forgetTrip() = 0;

    // ---- parking ----
    virtual bool autoParking() = 0;
    virtual rt::Task<void> park(QString vehicleId, ParkFix fix, ParkedBy by) = 0;

    // ---- a running driver shift ----
    // True when a running shift took the distance.
    virtual rt::Task<bool> takeKm(double km) = 0;

    // ---- the device position ----
    virtual rt::Task<std::optional<GeoPoint>> currentPosition() = 0;
};

// The ports over the real services. Every service must be given (the
// constructor refuses a missing one, std::invalid_argument) and must outlive
// this object.
class FeaturePorts final : public ActionPorts {
public:
    struct Services {
        OwnerFeatures* owner = nullptr;
        TripTracker* tracker = nullptr;
        Parking* parking = nullptr;
        // The running driver shift's takeKm (WorkDesk::takeKm).
        std::function<rt::Task<bool>(double km)> takeKm;
        DriveMonitor* monitor = nullptr;
        // The platform's current position (noPosition() on this desktop build).
        std::function<rt::Task<std::optional<GeoPoint>>()> location;
    };
    explicit FeaturePorts(Services services);

    // A platform that knows no position: always none.
    static std::function<rt::Task<std::optional<GeoPoint>>()> noPosition();

    std::vector<ServiceRecord> records(const QString& vehicleId) override;
    std::vector<Expense> expenses(const QString& vehicleId) override;
    std::vector<CarDocument> documents(const QString& vehicleId) override;
    std::vector<MerPoint> odometerPoints(const QString& vehicleId) override;
    std::vector<Reminder> reminders(const QString& vehicleId) override;
    std::vector<DriveRecord> drives(const QString& vehicleId) override;
    std::optional<TripFix> lastTripFix() override;
    std::optional<QString> trackedVehicle() override;
    rt::Task<std::optional<StoppedTrip>> stopTrip() override;
    std::optional<UnfinishedTrip> unfinishedTrip() override;
    rt::Task<void> forgetTrip() override;
    bool autoParking() override;
    rt::Task<void> park(QString vehicleId, ParkFix fix, ParkedBy by) override;
    rt::Task<bool> takeKm(double km) override;
    rt::Task<std::optional<GeoPoint>> currentPosition() override;

private:
    Services s_;
};

}  // namespace mer
