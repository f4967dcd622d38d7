#pragma once
// The current car's maintenance reminders as the service works them out,
// with the known odometer, an estimated day from the owner's driving pace and
// the owner's own reminders that can be marked done or dismissed.
#include "toolkit/tk.h"

namespace mer {

class RemindersScreen : public tk::StatelessWidget {
public:
    explicit RemindersScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
