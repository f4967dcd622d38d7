#pragma once
// Applying to run a workshop or a parts shop on the account, and the
// application's state afterwards (open, waiting for approval or stopped)
// with, once open, the way into the workshop app.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class RegisterPlaceScreen : public tk::StatefulWidget {
public:
    explicit RegisterPlaceScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
