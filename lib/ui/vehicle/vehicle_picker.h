#pragma once
// The step flow that adds a car to the garage: make, model, year, variant,
// details (or a car entered by hand). Closes with true after a save.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class VehiclePickerScreen : public tk::StatefulWidget {
public:
    explicit VehiclePickerScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
