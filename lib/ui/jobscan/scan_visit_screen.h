#pragma once
// The owner's scan visit: a code a workshop claims to read the car.
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class ScanVisitScreen : public tk::StatefulWidget {
public:
    explicit ScanVisitScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
