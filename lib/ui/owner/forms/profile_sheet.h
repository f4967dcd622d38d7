#pragma once
// The tank log's sheet for the current car's profile: the tank size in
// litres, what was paid for the car, the odometer when bought, what it is
// worth now and the currency of the two amounts. It closes before the car
// book stores, queues and syncs the profile.
#include "runtime/task.h"
#include "toolkit/tk.h"

namespace mer {

class ProfileSheet : public tk::StatefulWidget {
public:
    ProfileSheet() = default;
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Opens the sheet (scroll-controlled, with a drag handle); completes when it
// closes. Does nothing without a current car.
rt::Task<void> showProfileSheet(tk::ContextRef context);

}  // namespace mer
