#pragma once
// The anonymous report of the current car for a technician.
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class TechReportScreen : public tk::StatefulWidget {
public:
    explicit TechReportScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
