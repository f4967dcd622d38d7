#pragma once
// The repairs linked workshops billed for the owner's cars, grouped by car,
// those still at a workshop first.
#include "toolkit/tk.h"

namespace mer {

class RepairsScreen : public tk::StatefulWidget {
public:
    explicit RepairsScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
