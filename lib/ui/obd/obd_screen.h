#pragma once
// The one entry screen of every feature that needs the car's adapter: asks
// how to reach the adapter, then starts a reading of the codes (scan,
// inspect) or hands a link factory to the screen of its mode.
//
// While it is open (every mode but watch) it holds the adapter from the drive
// monitor through the adapter's owner (ObdSessions): no link is made before
// the monitor has let go of its own, and the adapter goes back to the monitor
// when the screen closes and no reading of it runs any more.
//
// Push it with the result type of its mode: obd::ObdScan for inspect and
// odometer, CatalystVerdict for catalyst, EngineRun for run, bool for watch,
// no result for the other modes.
#include "lib/core/workshop/shop_links.h"
#include "lib/ui/obd/obd_modes.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>
#include <optional>

namespace mer {

class ObdScreen : public tk::StatefulWidget {
public:
    struct Args {
        ObdMode mode = ObdMode::scan;
        std::optional<QString> make;
        std::optional<PlaceJob> job;
        // Mode record: the screen to open in place of the live-and-record one.
        std::function<tk::WidgetPtr(LinkFactory)> recordScreen;
        tk::Key key;
    };
    explicit ObdScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
