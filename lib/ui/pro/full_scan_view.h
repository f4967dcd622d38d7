#pragma once
// One full scan shown as a column of cards: the simulated-data note, earlier
// clearings, the adapter, the engine codes, the freeze frame, readiness, the
// self-tests, the car's own information, the other control modules and the
// raw adapter exchanges. It only reads the scan.
#include "lib/core/obd/records/full_scan.h"
#include "toolkit/tk.h"

namespace mer {

struct FullScanViewArgs {
    obd::FullScan scan;
    bool otherCar = false;  // the scan is not of the user's own current car
    tk::Key key;
};

class FullScanView : public tk::StatelessWidget {
public:
    explicit FullScanView(FullScanViewArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    FullScanViewArgs args;
};

// The note that a feature has not yet been tried on a real car (key
// "pro-untried").
class ProUntriedNote : public tk::StatelessWidget {
public:
    explicit ProUntriedNote(tk::Key key = QStringLiteral("pro-untried")) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
