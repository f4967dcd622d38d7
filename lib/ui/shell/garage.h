#pragma once
// The three ways a user changes the cars the application holds: the garage
// sheet (opened from the vehicle switcher), adding a car through the vehicle
// picker, and joining a car that its owner shares. Each goes through the
// account guard first where an account is needed, and changes the garage
// only through the controller's actions.
#include "runtime/task.h"
#include "toolkit/tk.h"

namespace mer {

// Shows the garage sheet over the page of `context`; completes when the
// sheet closes (and the page it led to, if any, has closed).
rt::Task<void> showGarageSheet(tk::ContextRef context);

struct VehiclePickerOptions {
    // The account page opens on registration (true) or on sign-in (false).
    bool registerMode = true;
};

// Makes sure the user has an account, then opens the vehicle picker when a
// non-guest user was already signed in or the garage is empty now (a guest
// who signs in to an account that holds cars goes back to them instead).
rt::Task<void> openVehiclePicker(tk::ContextRef context, VehiclePickerOptions options = {});

// Makes sure the user has an account (registration first), then shows the
// dialog that joins a shared car.
rt::Task<void> joinCar(tk::ContextRef context);

}  // namespace mer
