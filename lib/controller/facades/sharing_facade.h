#pragma once
// Sharing a car with other users: its members, one-time invitation codes,
// removing a member, and joining a car with a code received from its owner.
#include "lib/controller/facades/garage_facade.h"
#include "runtime/task.h"

#include <QString>

namespace mer {

struct VehicleInvite;

class SharingFacade : public virtual GarageFacade {
public:
    virtual rt::Task<VehicleMembers> membersOf(QString vehicleId) = 0;
    // A new one-time code for the car; the code is shown, the expiry kept.
    virtual rt::Task<VehicleInvite> inviteToVehicle(QString vehicleId) = 0;
    virtual rt::Task<void> removeMember(QString vehicleId, qint64 userId) = 0;
    // The joined car: added to the garage unless it is there already, made
    // current, stored and synced.
    virtual rt::Task<Vehicle> joinSharedVehicle(QString code) = 0;

protected:
    ~SharingFacade() = default;
};

}  // namespace mer
