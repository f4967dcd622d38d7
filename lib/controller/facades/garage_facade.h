#pragma once
// The signed-in user, the garage with its current car, and the sync cycle.
#include "lib/controller/facades/app_basics.h"
#include "lib/core/records/garage.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct Variant;
struct VehicleContext;
class CarBook;

// What a new car starts from (see GarageFacade::newVehicle).
struct NewVehicle {
    std::optional<QString> nickname;
    std::optional<qint64> odometerKm;
    std::optional<UnknownVariant> unknownVariant;
    QString usageCountry = QStringLiteral("IQ");
    std::optional<QString> variantId;
    std::optional<QString> vin;
};

class GarageFacade : public virtual AppBasics {
public:
    virtual const std::optional<UserInfo>& user() const = 0;
    virtual const std::vector<Vehicle>& vehicles() const = 0;
    virtual std::optional<Vehicle> currentVehicle() const = 0;
    virtual const Variant* currentVariant() const = 0;
    virtual std::optional<QString> currentModelId() const = 0;
    virtual VehicleContext vehicleContext() const = 0;
    virtual Vehicle newVehicle(NewVehicle v) const = 0;
    virtual rt::Task<Vehicle> saveVehicle(Vehicle vehicle) = 0;
    virtual rt::Task<void> selectVehicle(QString vehicleId) = 0;
    virtual rt::Task<void> deleteVehicle(QString vehicleId) = 0;
    virtual rt::Task<void> ensureUploaded(QString vehicleId) = 0;
    virtual rt::Task<std::optional<QByteArray>> vehiclePhoto(Vehicle vehicle) = 0;
    virtual bool isVariantArchived(const Vehicle& vehicle) const = 0;
    virtual rt::Task<void> syncAll() = 0;
    virtual bool syncing() const = 0;
    virtual const std::optional<QString>& syncError() const = 0;
    virtual bool online() const = 0;
    // The current car's powertrain (which expense categories apply) and the
    // car book (tank profile and the other book entries).
    virtual std::optional<QString> currentPowertrain() const = 0;
    virtual CarBook& book() = 0;
    // The owner's own photo of a car: uploaded, then kept under the hash the
    // service gives it (a hash that is not 64 lower-case hex digits is
    // refused); removed on the service, then on the device.
    virtual rt::Task<void> setVehiclePhoto(QString vehicleId, QByteArray bytes, QString fileName) = 0;
    virtual rt::Task<void> removeVehiclePhoto(QString vehicleId) = 0;

protected:
    ~GarageFacade() = default;
};

}  // namespace mer
