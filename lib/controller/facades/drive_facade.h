#pragma once
// The car on the road: the drive monitor, measured trips, parking spots and
// the driver's work shifts.
#include "lib/controller/facades/garage_facade.h"
#include "runtime/task.h"

#include <QString>
#include <optional>

namespace mer {

class DriveMonitor;
class Parking;
class TripTracker;
class WorkDesk;

class DriveFacade : public virtual GarageFacade {
public:
    virtual DriveMonitor& monitor() = 0;
    // Starts monitoring the given vehicle (else the current one); false
    // without a vehicle or without an adapter in the monitor's settings.
    virtual rt::Task<bool> startMonitor(std::optional<QString> vehicleId = std::nullopt) = 0;
    virtual TripTracker& tracker() = 0;
    virtual Parking& parking() = 0;
    // The driver shifts of the cars.
    virtual WorkDesk& work() = 0;

protected:
    ~DriveFacade() = default;
};

}  // namespace mer
