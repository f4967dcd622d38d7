#pragma once
// Before agreeing to a repair: the workshop's quote for the current car set
// against what others paid and how long the part lasted on their cars, the
// questions to ask, and a written agreement to send; the agreed work can be
// kept under the car's guarantees.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class RepairOkScreen : public tk::StatefulWidget {
public:
    explicit RepairOkScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
