#pragma once
// Every mode-01 value the car offers, starred values on top, and drive\n// recordings of the starred values.
#include "lib/ui/obd/obd_modes.h"
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class ProLiveScreen : public tk::StatefulWidget {
public:
    struct Args {
        LinkFactory links;
        rt::Micros interval = rt::milliseconds(150);
        tk::Key key;
    };
    explicit ProLiveScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
