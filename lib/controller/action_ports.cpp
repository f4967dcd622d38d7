// The actions' ports over the real services.
#include "lib/controller/action_ports.h"

#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/drive/drive_monitor.h"

#include <stdexcept>
#include <utility>

namespace mer {

// The services are moved into s_, so the checks read s_ and not the emptied parameter. An empty
// takeKm or location function counts as missing just like a null pointer, so the methods below use
// every service without checking it again.
FeaturePorts::FeaturePorts(Services services) : s_(std::move(services)) {
    if (!s_.owner || !s_.tracker || !s_.parking || !s_.takeKm || !s_.monitor || !s_.location)
        throw std::invalid_argument("the ports need every service");
}

std::function<rt::Task<std::optional<GeoPoint>>()> FeaturePorts::noPosition() {
    // The lambda captures nothing, so its coroutine depends on no state that could be gone before
    // the task runs.
    return []() -> rt::Task<std::optional<GeoPoint>> { co_return std::nullopt; };
}

std::vector<ServiceRecord> FeaturePorts::records(const QString& vehicleId) {
    return s_.owner->records().entries(vehicleId);
}

std::vector<Expense> FeaturePorts::expenses(const QString& vehicleId) {
    return s_.owner->expenses().entries(vehicleId);
}

std::vector<CarDocument> FeaturePorts::documents(const QString& vehicleId) {
    return s_.owner->documents().entries(vehicleId);
}

std::vector<MerPoint> FeaturePorts::odometerPoints(const QString& vehicleId) {
    return s_.owner->odometerPoints(vehicleId);
}

std::vector<Reminder> FeaturePorts::reminders(const QString& vehicleId) {
    const std::optional<RemindersInfo> info = s_.owner->reminders(vehicleId);
    // No cached view and a cached view without items both give an empty list, so a caller cannot
    // tell them apart.
    return info ? info->reminders : std::vector<Reminder>{};
}

std::vector<DriveRecord> FeaturePorts::drives(const QString& vehicleId) {
    return s_.monitor->drives(vehicleId);
}

std::optional<TripFix> FeaturePorts::lastTripFix() {
    return s_.tracker->lastFix();
}

std::optional<QString> FeaturePorts::trackedVehicle() {
    return s_.tracker->vehicleId();
}

rt::Task<std::optional<StoppedTrip>> FeaturePorts::stopTrip() {
    // The awaited result is passed on as it is: an empty optional means there is no stopped trip
    // to hand over.
    co_return co_await s_.tracker->stop();
}

std::optional<UnfinishedTrip> FeaturePorts::unfinishedTrip() {
    return s_.tracker->unfinished();
}

rt::Task<void> FeaturePorts::forgetTrip() {
    co_await s_.tracker->forget();
}

bool FeaturePorts::autoParking() { return s_.parking->autoOn(); }

rt::Task<void> FeaturePorts::park(QString vehicleId, ParkFix fix, ParkedBy by) {
    // The coroutine owns vehicleId by value, so the text outlives the caller's copy and can be
    // moved on.
    co_await s_.parking->put(std::move(vehicleId), fix, by);
}

rt::Task<bool> FeaturePorts::takeKm(double km) {
    // This calls the function stored in s_, not this method again.
    co_return co_await s_.takeKm(km);
}

rt::Task<std::optional<GeoPoint>> FeaturePorts::currentPosition() {
    co_return co_await s_.location();
}

}  // namespace mer
