#pragma once
// The owner's pages for where the car is parked and for measured trips. Both
// need the phone's position, so this edition shows the phone-only page under
// each title. The parking page still takes in the parked and left events the
// car link queued, so the parking records stay current.
#include "toolkit/tk.h"

namespace mer {

class ParkingScreen : public tk::StatefulWidget {
public:
    ParkingScreen() = default;
    std::unique_ptr<tk::StateBase> createState() const override;
};

class TripsScreen : public tk::StatefulWidget {
public:
    TripsScreen() = default;
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
