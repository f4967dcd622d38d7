#pragma once
// Reads the odometers the car's modules keep; closes with the ObdScan.
#include "lib/ui/obd/obd_modes.h"
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class OdometerReadScreen : public tk::StatefulWidget {
public:
    struct Args {
        LinkFactory links;
        std::optional<QString> make;
        tk::Key key;
    };
    explicit OdometerReadScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
