#pragma once
// The dialog in which the owner adds a custom reminder for the current car: a
// title and a due point (an odometer reading, a day, or both). The reminder
// lives on the service; the dialog waits for the answer and stays open with
// the reason when it fails, so Save can be pressed again.
#include "runtime/task.h"
#include "toolkit/tk.h"

namespace mer {

class ReminderForm : public tk::StatefulWidget {
public:
    ReminderForm() = default;
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Shows the dialog; completes when it closes.
rt::Task<void> showReminderForm(tk::ContextRef context);

}  // namespace mer
