#pragma once
// The in-car dashboard for a phone on its holder (or a desktop beside the
// wheel): the car, the time and the live line, the alerts, service and
// papers tiles, and a row of big buttons, on black in large type.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class DriveModeScreen : public tk::StatefulWidget {
public:
    explicit DriveModeScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
