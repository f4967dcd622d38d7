#pragma once
// The driver-shift page: the shift now (the start form, or the running shift
// with its live pocket, quick fares and break and end buttons), the earnings
// report and the list of past shifts, for the garage's current car.
#include "toolkit/tk.h"

namespace mer {

class ShiftScreen : public tk::StatefulWidget {
public:
    explicit ShiftScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
