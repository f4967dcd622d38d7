#pragma once
// The faults to expect on the current car, from its model's outlook.
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class OutlookScreen : public tk::StatefulWidget {
public:
    explicit OutlookScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
