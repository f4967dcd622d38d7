#pragma once
// Every live value the car offers, refreshed pass after pass.
#include "lib/ui/obd/obd_modes.h"
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class LiveScreen : public tk::StatefulWidget {
public:
    struct Args {
        LinkFactory links;
        tk::Key key;
    };
    explicit LiveScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
