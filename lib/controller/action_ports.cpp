// The actions' ports over the real services.
#include "lib/controller/action_ports.h"

#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/drive/drive_monitor.h"

#include <utility>

namespace mer {

std::vector<ServiceRecord> FeaturePorts::records(const QString& vehicleId) {
    return s_.owner ? s_.owner->records().entries(vehicleId) : std::vector<ServiceRecord>{};
}

std::vector<Expense> FeaturePorts::expenses(const QString& vehicleId) {
    return s_.owner ? s_.owner->expenses().entries(vehicleId) : std::vector<Expense>{};
}

std::vector<CarDocument> FeaturePorts::documents(const QString& vehicleId) {
    return s_.owner ? s_.owner->documents().entries(vehicleId) : std::vector<CarDocument>{};
}

std::vector<MerPoint> FeaturePorts::odometerPoints(const QString& vehicleId) {
    return s_.owner ? s_.owner->odometerPoints(vehicleId) : std::vector<MerPoint>{};
}

std::vector<Reminder> FeaturePorts::reminders(const QString& vehicleId) {
    if (!s_.owner) return {};
    const std::optional<RemindersInfo> info = s_.owner->reminders(vehicleId);
    return info ? info->reminders : std::vector<Reminder>{};
}

std::vector<DriveRecord> FeaturePorts::drives(const QString& vehicleId) {
    return s_.monitor ? s_.monitor->drives(vehicleId) : std::vector<DriveRecord>{};
}

std::optional<TripFix> FeaturePorts::lastTripFix() {
    return s_.tracker ? s_.tracker->lastFix() : std::nullopt;
}

std::optional<QString> FeaturePorts::trackedVehicle() {
    return s_.tracker ? s_.tracker->vehicleId() : std::nullopt;
}

rt::Task<std::optional<StoppedTrip>> FeaturePorts::stopTrip() {
    if (!s_.tracker) co_return std::nullopt;
    auto t = s_.tracker->stop();
    co_return co_await std::move(t);
}

std::optional<UnfinishedTrip> FeaturePorts::unfinishedTrip() {
    return s_.tracker ? s_.tracker->unfinished() : std::nullopt;
}

rt::Task<void> FeaturePorts::forgetTrip() {
    if (!s_.tracker) co_return;
    auto t = s_.tracker->forget();
    co_await std::move(t);
}

bool FeaturePorts::autoParking() { return s_.parking && s_.parking->autoOn(); }

rt::Task<void> FeaturePorts::park(QString vehicleId, ParkFix fix, ParkedBy by) {
    if (!s_.parking) co_return;
    auto t = s_.parking->put(std::move(vehicleId), fix, by);
    co_await std::move(t);
}

rt::Task<bool> FeaturePorts::takeKm(double km) {
    if (!s_.takeKm) co_return false;
    auto t = s_.takeKm(km);
    co_return co_await std::move(t);
}

rt::Task<std::optional<GeoPoint>> FeaturePorts::currentPosition() {
    if (!s_.location) co_return std::nullopt;
    auto t = s_.location();
    co_return co_await std::move(t);
}

}  // namespace mer
