#pragma once
// What the OBD screen shows below its controls after a successful reading:
// the drive verdict, the plan, the result card, the freeze frame, the
// monitors and one card per code.
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/diagnosis/guide_rules.h"
#include "lib/core/diagnosis/scan_insights.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/records/car_events.h"
#include "lib/ui/diagnosis/plan_texts.h"
#include "lib/ui/obd/obd_modes.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <vector>

namespace mer {

class DiagnosisFacade;

struct ObdResultArgs {
    ObdMode mode = ObdMode::scan;
    // The same object until the next reading (cards restart their work on a
    // different one).
    std::shared_ptr<const obd::ObdScan> scan;
    std::shared_ptr<const ExplainMap> explanations;
    std::vector<ScanInsight> insights;
    // Mode inspect: closes the OBD screen with the scan.
    std::function<void()> use;
};

// The note under the battery voltage read at the socket.
enum class VoltageNote { low, keyOn, normal, high };
// Below 11.8 low; 11.8 to below 12.2 key on; 12.2 to 14.8 normal; above 14.8 high.
VoltageNote voltageNote(double volts);

// The distinct code texts of a scan, in scan order.
QStringList codeSetOf(const obd::ObdScan& scan);

// The urgencies the drive verdict weighs: for each distinct code, once its
// lookup answered with a matched explanation, the explanation's urgency
// when the code is stored or permanent, or when it is grave for a code only
// pending. Failed lookups add nothing.
rt::Task<QStringList> verdictUrgencies(std::shared_ptr<const obd::ObdScan> scan,
                                       std::shared_ptr<const ExplainMap> explanations);
DriveVerdict verdictOf(const obd::ObdScan& scan, const QStringList& urgencies);

// The centre the result may be sent to over WhatsApp: the best ranked centre
// with a WhatsApp number for the first confirmed code (else the first code).
struct WhatsappCentre {
    QString name;  // in the app language
    QString number;  // as the directory gives it
};
std::optional<WhatsappCentre> whatsappCentre(DiagnosisFacade& app, const QString& lang, const obd::ObdScan& scan);

// The drive verdict: stop, soon or ok, coloured, with its three lamps.
// Shows nothing until the explanations it weighs have answered.
class ObdVerdictCard : public tk::StatefulWidget {
public:
    struct Args {
        std::shared_ptr<const obd::ObdScan> scan;
        std::shared_ptr<const ExplainMap> explanations;
        tk::Key key;
    };
    explicit ObdVerdictCard(Args a);
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The emissions self-tests; a tap opens and closes the list.
class ObdMonitorsCard : public tk::StatefulWidget {
public:
    struct Args {
        std::vector<obd::ObdMonitor> monitors;
        tk::Key key;
    };
    explicit ObdMonitorsCard(Args a);
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The entries of the result, top to bottom, for the OBD screen's list.
std::vector<tk::WidgetPtr> obdResult(tk::BuildContext& context, const ObdResultArgs& args);

}  // namespace mer
