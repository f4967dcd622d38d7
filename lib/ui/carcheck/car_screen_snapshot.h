#pragma once
// What the large-tile in-car screen shows for the current car, gathered in
// one keyed structure from what the controller and the owner's car log
// already hold (no service call, nothing changed): the tiles' words in the
// app language, the car's name and odometer, its open fault alerts, the
// service items due, the papers with an expiry, and service centres. The
// desktop shows it as a picture of that screen (CarScreenSnapshotScreen).
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "runtime/json.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class DiagnosisFacade;
class HomeFacade;
class LogFacade;

// {"words", "car", "alerts", "service", "papers", "centers"}, in that order.
rt::Json carScreenSnapshot(LogFacade& log, HomeFacade& home, DiagnosisFacade& diagnosis);

// "1,234,567": a "," before every group of three digits from the right.
QString snapshotThousands(qint64 n);

// The in-car screen of the current car as the car would show it: the
// snapshot's four tiles, large, in the car screen's dark look.
class CarScreenSnapshotScreen : public tk::StatelessWidget {
public:
    explicit CarScreenSnapshotScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
