// The reading through the adapter that keeps with the controller's records:
// the car's codes, explained, recorded, with the car's insights.
#include "lib/controller/app_controller.h"
#include "lib/controller/feature_wiring.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/session/obd_sessions.h"

#include <memory>
#include <utility>

namespace mer {

obd::ObdSessions& AppController::sessions() { return features_->sessions(); }

obd::ReadingWatch AppController::readCodes(obd::ObdLinkFactory links, bool record, CodeEars ears, obd::ReadingEnds ends) {
    return sessions().start<CodeEars>(std::move(links), obd::Unheard::finishes, std::move(ears), std::move(ends),
                                      [this, record](std::shared_ptr<obd::Reading<CodeEars>> r) { return codeSteps(std::move(r), record); });
}

rt::Task<void> AppController::codeSteps(std::shared_ptr<obd::Reading<CodeEars>> r, bool record) {
    const rt::LiveToken alive = live_.token();
    obd::Elm327 elm(r->link());
    // The controller's own life is checked by hand after each await: a
    // reading's run must end for its session to close the adapter's link.
    auto scanning = elm.scan([r](obd::ObdStep step) { r->tell(&CodeEars::onStep, step); });
    obd::ObdScan scan = co_await std::move(scanning);
    if (!alive) co_return;
    auto explanations = std::make_shared<ExplainMap>();
    for (const obd::ObdCode& code : scan.codes)
        (*explanations)[code.code] =
            rt::SharedFuture<ExplainResult>::start(explain(code.code, std::nullopt, std::nullopt, scan.simulated));
    std::vector<ScanInsight> insights;
    const std::optional<Vehicle> car = currentVehicle();
    if (record && car) {
        co_await recordScan(scan, car->id);
        if (!alive) co_return;
        insights = insightsFor(car->id);
    }
    r->tell(&CodeEars::onDone, std::make_shared<const obd::ObdScan>(std::move(scan)), std::move(explanations), std::move(insights));
}

}  // namespace mer
