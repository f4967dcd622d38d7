#pragma once
// A scan in other forms: the plain-text report the owner sends, the summary
// handed to the car assistant, the plan codes, the label of a readiness
// monitor and the sentence of a scan insight.
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/diagnosis/fault_outlook.h"
#include "lib/core/diagnosis/scan_insights.h"
#include "lib/core/diagnosis/scan_plan.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/diagnosis/plan_texts.h"
#include "lib/ui/obd/obd_modes.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class DiagnosisFacade;
struct WiringAreas;

// The label of a readiness monitor key ("catalyst" -> "Catalytic
// converter"); an unknown key is shown as it stands.
QString monitorLabel(const AppLocalizations& l, const QString& key);

// The sentence of one insight in the app language.
QString insightText(const AppLocalizations& l, const ScanInsight& insight);

// "Stored", "Pending" or "Permanent".
QString obdStatusText(const AppLocalizations& l, obd::ObdCodeStatus status);

// The distinct codes of the scan in scan order, each pending when the scan
// has no stored or permanent entry of it.
std::vector<ScanCodeEntry> planCodesOf(const obd::ObdScan& scan);

// {"codes": [{"code", "status"}...], "voltage"?, "freeze"?}: the scan as the
// assistant receives it with each question about the car.
rt::Json scanForAi(const obd::ObdScan& scan);

// What the text report is made of once the explanations are in.
struct ObdReportParts {
    // The vehicle title, or the product word.
    QString subject;
    const obd::ObdScan* scan = nullptr;
    const KnownExplanations* known = nullptr;
    std::vector<PlanStep> plan;
    const WiringMapView* wiringMap = nullptr;
};
// The report's lines joined with a line feed.
QString obdReportText(const AppLocalizations& l, const QString& lang, const ObdReportParts& parts);

// Everything the report needs from the screen, taken before it waits.
struct ObdReportInput {
    QString subject;
    std::shared_ptr<const obd::ObdScan> scan;
    std::shared_ptr<const ExplainMap> explanations;
    // Only for the owner's own car (mode scan with a current vehicle).
    std::optional<QString> vehicleId;
    std::vector<ScanInsight> insights;
    std::optional<QString> modelId;
    std::optional<FaultOutlook> outlook;
};
// The report's inputs as the OBD screen has them: the subject is the current
// car's title (the product word in mode inspect or without a car); the car's
// id, insights, model and kept outlook only for the owner's own car (mode
// scan with a current vehicle).
ObdReportInput obdReportInput(tk::BuildContext& context, ObdMode mode, std::shared_ptr<const obd::ObdScan> scan,
                              std::shared_ptr<const ExplainMap> explanations, std::vector<ScanInsight> insights);
// Waits for the explanations, builds the plan and gives the report text.
// `l`, `app` and `wiring` must outlive the wait (the text tables and the
// controller do).
rt::Task<QString> obdReport(DiagnosisFacade& app, WiringAreas wiring, const AppLocalizations& l, QString lang,
                            ObdReportInput input);

}  // namespace mer
