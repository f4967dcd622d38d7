#pragma once
// What the application can do for the current car's variant, and how it
// reaches the car's own screen.
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class CapabilitiesScreen : public tk::StatefulWidget {
public:
    explicit CapabilitiesScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
