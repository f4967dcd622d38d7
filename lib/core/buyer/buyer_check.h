#pragma once
// A buyer's check of a used car before paying for it, the engine run measured
// during it, and the risk verdict worked out from both.
#include "lib/core/base/json_view.h"
#include "lib/core/obd/basic/obd_live.h"
#include "lib/core/obd/tables/mer_modules.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace mer {

struct EngineRun {
    qint64 seconds = 0;
    std::optional<qint64> startC;
    std::optional<qint64> maxC;
    std::optional<qint64> idleRpm;
    std::optional<double> voltage;
    std::optional<double> longTrim;  // %, signed
    bool simulated = false;
    std::optional<bool> acCold;

    rt::Json toJson() const;
    static std::optional<EngineRun> tryParse(JsonView json);
    bool operator==(const EngineRun&) const = default;
};

// What an engine run has read so far, and the run it makes. A sample counts
// its engine speed as idle from 401 to 1299 rpm (a missing speed is 0), its
// voltage only with the engine turning (above 400 rpm), and its long-term
// fuel trim whenever there is one.
class EngineRunSamples {
public:
    void add(const obd::ObdLive& live);

    // The last sample; none before the first.
    const std::optional<obd::ObdLive>& last() const { return last_; }
    // The first and the highest coolant temperature reported.
    std::optional<qint64> startC() const { return startC_; }
    std::optional<qint64> maxC() const { return maxC_; }

    // The run after `seconds` of running: the whole mean of the idle speeds,
    // the means of the voltages and trims (each none without a sample).
    EngineRun run(qint64 seconds, bool simulated, std::optional<bool> acCold) const;

private:
    std::optional<obd::ObdLive> last_;
    std::optional<qint64> startC_;
    std::optional<qint64> maxC_;
    std::vector<qint64> idle_;
    std::vector<double> trims_;
    std::vector<double> volts_;
};

struct BuyerCheck {
    QString car;
    QString odometer;  // as typed, whole km
    QString price;
    QString currency = QStringLiteral("IQD");
    QString notes;
    std::optional<qint64> year;
    std::map<QString, QString> answers;  // checklist key -> "ok" or "issue"
    std::optional<QStringList> codes;    // none until a scan result was taken
    bool simulated = false;
    std::optional<obd::CarDistances> distances;
    std::optional<obd::MerModules> modules;
    std::optional<EngineRun> run;
    std::optional<QString> catalyst;  // "suspect", "clear" or "unknown"

    // The odometer text read as a whole decimal number.
    std::optional<qint64> km() const;

    rt::Json toJson() const;
    static BuyerCheck fromJson(JsonView json);
    bool operator==(const BuyerCheck&) const = default;
};

// The eighteen checklist keys in their listed order.
const QStringList& buyerChecklist();

struct RiskReason {
    QString key;
    int points = 0;
    bool stop = false;
    std::optional<QString> detail;

    bool operator==(const RiskReason&) const = default;
};

struct BuyerRisk {
    std::vector<RiskReason> reasons;  // stops first, then by points
    double coverage = 0;              // share of the 21 inputs given

    int points() const;
    bool stop() const;
    // "high", "medium", "low" or "unknown".
    QString level() const;
};

BuyerRisk buyerRisk(const BuyerCheck& check, int currentYear);

}  // namespace mer
