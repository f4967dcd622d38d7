#pragma once
// The owner's garage at the service and what hangs on a single car: vehicles,
// the event feed and the log page by page, log writes, code explanations,
// sharing a car, and ratings of service centres.
#include "lib/core/service/api_client.h"
#include "lib/core/records/car_events.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/records/garage.h"
#include "runtime/instant.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct EventsPage {
    std::vector<CarEvent> events;  // in the order of the reply
    qint64 cursor = 0;             // the place to continue after
    ProviderState provider;
};

struct LogPage {
    std::vector<LogEntry> entries;
    qint64 cursor = 0;
};

struct VehicleInvite {
    QString code;
    std::optional<rt::Instant> expiresAt;
};

struct CenterRating {
    qint64 centerId = 0;
    qint64 stars = 0;
    bool operator==(const CenterRating&) const = default;
};

struct RatingSummary {
    std::optional<double> average;
    qint64 count = 0;
};

// The optional parts of an explain request.
struct ExplainArgs {
    std::optional<QString> ecu;
    std::optional<QString> kind;
    bool simulated = false;
    std::optional<QString> variantId;
    std::optional<QString> vehicleId;
};

// Sent straight to the network (never to the desk layer); signed. Cheap to copy; the ApiClient must outlive the tasks.
class VehicleApi {
public:
    explicit VehicleApi(ApiClient& api) : api_(&api) {}

    rt::Task<std::vector<Vehicle>> vehicles() const;
    rt::Task<Vehicle> putVehicle(Vehicle vehicle) const;
    // A vehicle the service no longer has (404) counts as deleted.
    rt::Task<void> deleteVehicle(QString vehicleId) const;
    // 50 events after `after`.
    rt::Task<EventsPage> events(QString vehicleId, qint64 after) const;
    rt::Task<LogPage> log(QString vehicleId, qint64 after) const;
    rt::Task<LogEntry> putLog(LogEntry entry) const;
    // An entry the service no longer has (404) counts as deleted.
    rt::Task<void> deleteLog(QString vehicleId, QString id) const;
    rt::Task<ExplainResult> explain(QString code, ExplainArgs args = {}) const;
    // 45 seconds.
    rt::Task<ExplainResult> codeNote(QString code, std::optional<QString> variantId = std::nullopt,
                                     std::optional<QString> vehicleId = std::nullopt) const;
    rt::Task<VehicleInvite> createVehicleInvite(QString vehicleId) const;
    rt::Task<Vehicle> redeemVehicleInvite(QString code) const;
    rt::Task<VehicleMembers> vehicleMembers(QString vehicleId) const;
    // 404 is a failure here.
    rt::Task<void> removeVehicleMember(QString vehicleId, qint64 userId) const;
    rt::Task<std::vector<CenterRating>> myCenterRatings() const;
    // The comment is trimmed and sent only when something is left.
    rt::Task<RatingSummary> rateCenter(qint64 centerId, qint64 stars, QString comment) const;

private:
    ApiClient* api_;
};

}  // namespace mer
