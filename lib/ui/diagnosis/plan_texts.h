#pragma once
// "Where to start": the inputs of the diagnosis plan gathered from one scan,
// the display text of each plan step, and the card that shows the plan.
//
//   auto steps = planFor(diagnosis, log, lang, codes, explain, insights, nullptr, modelId, outlook, vehicleId, voltage, freeze);
//   for (const QString& line : planLines(l, lang, steps, nullptr)) ...
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/diagnosis/fault_outlook.h"
#include "lib/core/diagnosis/scan_insights.h"
#include "lib/core/diagnosis/scan_plan.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/records/car_events.h"
#include "lib/core/wiring/wiring_types.h"
#include "lib/l10n/app_localizations.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class DiagnosisFacade;
class LogFacade;

// The matched explanations of a scan by code text.
using KnownExplanations = std::map<QString, Explanation>;

// A code of a scan as the plan takes it: pending when the scan has it only
// as a pending code.
struct ScanCodeEntry {
    QString code;
    bool pending = false;
    bool operator==(const ScanCodeEntry&) const = default;
};

// The display text of one plan step: what to do (`text`), why (`because`),
// and whether `text` is the diagnosis guide's own words (`guide`).
struct PlanLine {
    QString because;
    bool guide = false;
    QString text;
    bool operator==(const PlanLine&) const = default;
};

// Where a part sits on the car: the zone and how that place is known.
struct WiringPlace {
    QString zone;
    QString how;
};

// What the plan reads of a car's offline wiring map. The wiring book gives
// the map of a car; without one (not loaded, or unreadable) the plan runs
// without wiring steps, shared groups, places and map buttons.
class WiringMapView {
public:
    virtual ~WiringMapView() = default;
    // The systems whose circuit covers a code, best first.
    virtual std::vector<WiringSystem> forCode(const QString& code) const = 0;
    // What the codes share: buses, a fuse or ground, parts to watch.
    virtual std::vector<WiringShared> together(const QStringList& codes) const = 0;
    // The known places of a part, best first; empty when none is known.
    virtual std::vector<WiringPlace> placesOf(const WiringPart& part) const = 0;
    // Display names of a zone, of how a place is known, and of a data bus
    // (the bus id itself when the book has no name for it).
    virtual QString zoneName(const QString& zone) const = 0;
    virtual QString how(const QString& key) const = 0;
    virtual QString busName(const QString& bus) const = 0;
    // The book's own words for the screens ("show", "not_factory").
    virtual QString ui(const QString& key) const = 0;
};

// The explanation of a code, or null.
using ExplainLookup = std::function<const Explanation*(const QString& code)>;

// The plan steps of one scan (at most three, first first). `vehicleId`
// names a car of the garage (its service history and odometer feed the
// history remarks, the services read from `log`); `modelId` and `outlook`
// rank the likely fault.
std::vector<PlanStep> planFor(DiagnosisFacade& app, LogFacade& log, const QString& lang, const std::vector<ScanCodeEntry>& codes,
                              const ExplainLookup& explain, const std::vector<ScanInsight>& insights,
                              const WiringMapView* wiringMap, const std::optional<QString>& modelId,
                              const std::optional<FaultOutlook>& outlook, const std::optional<QString>& vehicleId,
                              std::optional<double> voltage,
                              const std::optional<obd::ObdFreezeFrame>& freeze = std::nullopt);

// The text, reason and guide flag of one step.
PlanLine planLine(const AppLocalizations& l, const QString& lang, const PlanStep& step,
                  const WiringMapView* wiringMap);
// "1. text — because", one line per step.
QStringList planLines(const AppLocalizations& l, const QString& lang, const std::vector<PlanStep>& steps,
                      const WiringMapView* wiringMap);

// The advice (may be empty) and the sentence for a group of codes that share
// a network, a fuse, a ground or a watched part.
struct SharedLine {
    QString advice;
    QString sentence;
};
SharedLine sharedLine(const AppLocalizations& l, const QString& lang, const WiringMapView* wiringMap,
                      const WiringShared& shared);

// The sentence of a freeze-frame remark ("air_leak", "fuel_delivery", ...).
QString freezeRemarkText(const AppLocalizations& l, const QString& key);

// Waits for every lookup and keeps the matched explanations; a failed or
// unmatched lookup leaves its code out, and the answer never fails.
rt::Task<KnownExplanations> explanationsOf(std::shared_ptr<const ExplainMap> explains);

// "Where to start" as a card (or inside another card): the plan of a scan
// with its heading, "Start here", "Then" and the note. Nothing while the
// explanations are awaited or when the plan is empty.
class ScanPlanCard : public tk::StatefulWidget {
public:
    struct Args {
        std::vector<ScanCodeEntry> codes;
        // The same object on every rebuild unless the lookups change.
        std::shared_ptr<const ExplainMap> explains;
        std::optional<double> voltage;
        std::optional<obd::ObdFreezeFrame> freeze;
        std::vector<ScanInsight> insights;
        bool simulated = false;
        // The scan is of the current car: its vehicle, variant and kept outlook are used.
        bool ownCar = false;
        std::optional<Variant> variant;
        std::optional<FaultOutlook> outlook;
        bool withWiring = false;
        bool asCard = true;
        tk::Key key;
    };
    explicit ScanPlanCard(Args a);
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
