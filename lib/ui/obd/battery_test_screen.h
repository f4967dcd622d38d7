#pragma once
// The battery test: resting voltage, the start dip and the charging voltage.
#include "lib/ui/obd/battery_verdict.h"
#include "lib/ui/obd/obd_modes.h"
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

// A guided 12 V test with nothing but the adapter's own voltage reading
// (obd::testBattery). Each test is started by the page's button and runs on
// a new link.
class BatteryTestScreen : public tk::StatefulWidget {
public:
    struct Args {
        LinkFactory links;
        rt::Micros startWindow = rt::seconds(45);
        tk::Key key;
    };
    explicit BatteryTestScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
