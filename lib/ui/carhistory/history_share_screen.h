#pragma once
// Whether a car's history is public by its VIN (and with its service records
// too), and the owner's list of the car's accidents for that history. Only
// the car's owner uses it: for a car shared with the user it shows a notice.
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

struct CarHistoryShareScreenArgs {
    QString vehicleId;  // empty: the current car
    tk::Key key;
};

class CarHistoryShareScreen : public tk::StatefulWidget {
public:
    explicit CarHistoryShareScreen(CarHistoryShareScreenArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    CarHistoryShareScreenArgs args;
};

}  // namespace mer
