#pragma once
// Phone reminders: the one action that turns them on from anywhere (with the
// message shown when the system refuses notices), the prompt card on the car
// papers page, and the switch group of the settings tab's reminders card,
// which checks the notice permission again whenever the app comes back to
// the front.
#include "runtime/task.h"
#include "toolkit/tk.h"

namespace mer {

// Turns the reminders on, asking the system first; when it refuses, an
// 8-second snack says so with an action to the system's settings and the
// setting stays off. Answers whether the reminders are on now.
rt::Task<bool> turnOnPhoneReminders(tk::ContextRef context);

// The offer to turn reminders on, shown while they are off and a paper of
// the current car has an expiry day; nothing otherwise.
class PhoneRemindersPrompt : public tk::StatelessWidget {
public:
    PhoneRemindersPrompt() = default;
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// The reminders switch, the blocked note or the offers switch, the planned
// count and the test notice.
class PhoneRemindersTile : public tk::StatefulWidget {
public:
    PhoneRemindersTile() = default;
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
