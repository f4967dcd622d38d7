#pragma once
// What the technician report takes from the scan plan and the insight texts:
// the plan's steps over a scan's codes as (what to do, why) lines, and the
// sentence of each insight.
#include "lib/core/diagnosis/fault_outlook.h"
#include "lib/core/diagnosis/scan_insights.h"
#include "lib/core/records/car_events.h"
#include "lib/l10n/app_localizations.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace mer {

class AppController;

struct TechPlanCode {
    QString code;
    bool pending = false;
};

struct TechPlanInput {
    std::vector<TechPlanCode> codes;  // confirmed codes first, then the pending ones
    std::function<std::optional<Explanation>(const QString& code)> explain;
    std::vector<ScanInsight> insights;
    std::optional<QString> modelId;
    std::optional<FaultOutlook> outlook;
    QString vehicleId;
    std::optional<double> voltage;
};

struct TechPlanLine {
    QString text;     // what to do
    QString because;  // why
};

// The plan's steps in order, at most three.
std::vector<TechPlanLine> techPlanLines(AppController& app, const AppLocalizations& l, const QString& lang,
                                        const TechPlanInput& input);

// The sentence of each insight, in order.
QStringList techInsightTexts(const AppLocalizations& l, const QString& lang, const std::vector<ScanInsight>& insights);

}  // namespace mer
