#pragma once
// The devices linked to the account, and unlinking them.
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class DevicesScreen : public tk::StatefulWidget {
public:
    explicit DevicesScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
