#pragma once
// The odometer input: the bound controller always holds the reading in whole
// kilometres (digits only, at most 7). When the car's unit (or, without a car,
// the global unit) is miles, the user types miles and the field writes the
// rounded kilometres into the controller.
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

struct MerFieldArgs {
    std::shared_ptr<tk::TextEditingController> controller;
    QString label;
    std::optional<QString> vehicleId;
    bool autofocus = false;
    tk::Key key;
};

class MerField : public tk::StatefulWidget {
public:
    explicit MerField(MerFieldArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    MerFieldArgs args;
};

}  // namespace mer
