#pragma once
// What the home shell, the garage sheet and the notifications nudge need of
// services that the controller does not hold itself: the remote app control,
// the notice scheduler, whether the platform shows phone notices, the switch
// of the one-time training offer, turning phone reminders on and the app
// tour. The root puts a ShellScope above the shell; without one, each piece
// takes its standard form on this build (below).
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/records/app_control.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>

namespace mer {

class GarageFacade;
class NoticeScheduler;

struct ShellServices {
    // The remote app control. Absent: the controller's (carried by the kept
    // diagnosis guide).
    std::function<AppControl(GarageFacade&)> control;
    // The notice scheduler. Absent: the desktop scheduler over the
    // controller's key-value store (it keeps its permission there).
    std::shared_ptr<NoticeScheduler> scheduler;
    // Whether the platform shows phone notices. Not on this desktop build,
    // whose scheduler shows nothing: nothing invites the user to turn them on.
    bool phoneNotices = false;
    // The training service's switch that allows the one-time offer of the
    // tour and the films (start-up turns it on in this build).
    bool trainingOfferAllowed = true;
    // Turns phone reminders on, asking the system first; answers whether
    // they are on now. Absent: asks the scheduler's permission and, when
    // granted, stores "prefs.phoneReminders" = "1".
    std::function<rt::Task<bool>(tk::ContextRef)> turnOnPhoneReminders;
    // The app tour over the shell: given the shell's tab switcher; completes
    // when the tour page closes. Absent: a plain page stands for the tour.
    std::function<rt::Task<void>(tk::ContextRef, std::function<void(int)>)> showGuideTour;
};

class ShellScope : public tk::InheritedData<std::shared_ptr<const ShellServices>> {
public:
    using InheritedData::InheritedData;
    // The services of the nearest scope; the standard ones without a scope.
    static const ShellServices& of(tk::BuildContext& context);
};

// The remote app control of the context (see ShellServices::control).
AppControl shellControl(tk::BuildContext& context);
// The notice scheduler of the context (see ShellServices::scheduler).
std::shared_ptr<NoticeScheduler> shellScheduler(tk::BuildContext& context);

}  // namespace mer
