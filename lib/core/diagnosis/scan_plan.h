#pragma once
// The diagnosis plan: at most three ordered steps that tell the owner what
// to do first about one scan. One pure function over inputs the caller gathered.
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/fault_outlook.h"
#include "lib/core/diagnosis/scan_insights.h"
#include "lib/core/wiring/wiring_types.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

// The top fix statistic of a code, with the cause's text.
struct PlanFix {
    QString cause;
    qint64 percent = 0;
    bool fromModel = false;
    qint64 reports = 0;
    bool operator==(const PlanFix&) const = default;
};

struct PlanCode {
    QString code;
    bool pending = false;
    std::optional<QString> urgency;
    std::vector<HistoryRemark> remarks;
    std::optional<PlanFix> fix;
    std::optional<WiringSystem> system;  // the first system of the wiring map covering the code
};

struct PlanStep {
    QString kind;  // "urgent", "pending", "returned", "charging", "battery", "network", "shared_part",
                   // "freeze", "combo", "history", "fix_stat", "wiring", "likely"
    std::optional<QString> code;
    std::optional<QString> detail;
    std::optional<QString> text;
    std::optional<QString> title;
    std::vector<double> numbers;
    std::optional<WiringShared> shared;
    std::optional<WiringSystem> system;
    std::optional<WiringStep> wiringStep;

    // The kind, the code and the detail joined by ":", absent ones left out.
    QString toString() const;
    bool operator==(const PlanStep&) const = default;
};

std::vector<PlanStep> scanPlan(const std::vector<PlanCode>& codes, const std::vector<CodeCombo>& combos,
                               const QStringList& freezeKeys, const std::optional<QString>& freezeCode,
                               const std::vector<ScanInsight>& insights, const QString& lang,
                               const std::optional<RankedFault>& likely, bool likelyFromModel,
                               const std::vector<WiringShared>& shared, std::optional<double> voltage);

}  // namespace mer
