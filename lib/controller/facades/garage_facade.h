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

struct SidePicture;
struct Variant;
struct VehicleContext;
struct VinRead;
class CarBookView;
class CarHistoryApi;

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
    // The owner's changes kept on this device that wait to be sent (the car
    // log's queued changes, cars not uploaded yet).
    virtual qsizetype waitingToSend() = 0;
    // The current car's powertrain (which expense categories apply) and what
    // screens read of the car book (tank profile and the other book entries;
    // LogFacade writes them).
    virtual std::optional<QString> currentPowertrain() const = 0;
    virtual CarBookView& carBook() = 0;
    // The owner's own photo of a car: uploaded, then kept under the hash the
    // service gives it (a hash that is not 64 lower-case hex digits is
    // refused); removed on the service, then on the device.
    virtual rt::Task<void> setVehiclePhoto(QString vehicleId, QByteArray bytes, QString fileName) = 0;
    virtual rt::Task<void> removeVehiclePhoto(QString vehicleId) = 0;
    // The catalog's side picture of a variant as kept here (none when none
    // is known); the list refreshed from the service when due; the picture's
    // bytes, kept ones only or fetched and kept when `fetch`.
    virtual std::optional<SidePicture> sidePicture(const std::optional<QString>& variantId) = 0;
    virtual rt::Task<void> refreshSidePictures() = 0;
    virtual rt::Task<std::optional<QByteArray>> sidePictureBytes(SidePicture picture, bool fetch) = 0;
    // The car history calls, signed.
    virtual CarHistoryApi carHistory() = 0;
    // What the service reads in a VIN.
    virtual rt::Task<VinRead> readVin(QString vin) = 0;

protected:
    ~GarageFacade() = default;
};

}  // namespace mer
