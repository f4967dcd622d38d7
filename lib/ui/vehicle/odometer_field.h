#pragma once
// The odometer input: the bound controller always holds the reading in whole
// kilometres (digits only, or empty). When the car's unit (or, without a car,
// the global unit) is miles, the user types miles into the field's own text
// and the field writes the rounded kilometres into the controller. A button
// at the end switches the unit; the digits shown stay, only their unit
// changes, and the choice is stored for the car.
#include "toolkit/tk.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mer {

struct MerFieldArgs {
    std::shared_ptr<tk::TextEditingController> controller;
    QString label;
    std::optional<QString> vehicleId;
    // The small line under the input (kept under the km equivalent in miles).
    QString hint;
    bool autofocus = false;
    // Gets the kilometre text after every change of the value.
    std::function<void(const QString&)> onChanged;
    tk::Key key;
};

class MerField : public tk::StatefulWidget {
public:
    explicit MerField(MerFieldArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    MerFieldArgs args;
};

// The whole number of a trimmed text; none for anything else.
std::optional<qint64> merWholeOf(const QString& text);

}  // namespace mer
