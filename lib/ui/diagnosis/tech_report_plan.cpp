/*
 * Gives an empty list for the plan lines and for the insight sentences, whatever the input holds.
 */
#include "lib/ui/diagnosis/tech_report_plan.h"

#include "lib/controller/app_controller.h"

namespace mer {

std::vector<TechPlanLine> techPlanLines(AppController&, const AppLocalizations&, const QString&, const TechPlanInput&) { return {}; }

QStringList techInsightTexts(const AppLocalizations&, const QString&, const std::vector<ScanInsight>&) { return {}; }

}  // namespace mer
