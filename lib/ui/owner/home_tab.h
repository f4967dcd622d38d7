#pragma once
// The owner's home tab: the current car at a glance (hero card, last
// reading, alerts, last maintenance, next reminder), the cards other
// features put on the home page, the main tiles and the tool catalogue, with
// a pull that runs a full sync.
#include "runtime/task.h"
#include "toolkit/tk.h"

namespace mer {

class HomeTab : public tk::StatelessWidget {
public:
    explicit HomeTab(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// The simulation sheet: the chosen scenario is triggered and a snack tells
// the outcome; nothing happens when none is chosen.
rt::Task<void> showSimSheet(tk::ContextRef context);

}  // namespace mer
