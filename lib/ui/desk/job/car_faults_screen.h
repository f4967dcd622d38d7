#pragma once
// The trouble codes read on the car of a job at this workshop, visit by
// visit: which came back, and what was done at each visit.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

struct CarFaultsScreenArgs {
    qint64 job = 0;
    tk::Key key;
};
class CarFaultsScreen : public tk::StatefulWidget {
public:
    explicit CarFaultsScreen(CarFaultsScreenArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    CarFaultsScreenArgs args;
};

// Pushes the car's fault history of `job` and waits until it is closed.
rt::Task<void> openCarFaults(tk::ContextRef ref, qint64 job);

}  // namespace mer
