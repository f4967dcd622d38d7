#pragma once
// The sheet that asks the user to turn the phone notices on, or, when they
// are on in the application but the system blocks them, to open the system's
// notification settings.
#include "runtime/task.h"
#include "toolkit/tk.h"

namespace mer {

struct NotificationsNudge {
    // Whether the nudge should be shown now.
    static rt::Task<bool> due(tk::ContextRef context);
    // Shows the nudge; true only when it has just turned phone reminders on.
    static rt::Task<bool> show(tk::ContextRef context);
};

}  // namespace mer
