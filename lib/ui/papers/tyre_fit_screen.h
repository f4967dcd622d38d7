#pragma once
// What changes when tyres of another size are fitted: diameter, speedometer
// and odometer, engine speed, ride height, fuel use and the axle ratio that
// would give the former pull back. The typed texts are kept per car.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class TyreFitScreen : public tk::StatefulWidget {
public:
    explicit TyreFitScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
