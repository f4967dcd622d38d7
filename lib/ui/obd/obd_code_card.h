#pragma once
// The card of one fault code the car reported (its status, control unit and
// explanation, with saving to the car's log) and the card of the freeze
// frame: the engine values saved at the moment the fault was stored.
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/records/car_events.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>

namespace mer {

// Fill of the status chip: blue for pending, amber for stored and permanent.
tk::Color obdStatusColour(obd::ObdCodeStatus status);

// A fuel trim as shown: "+" for zero and above, "−" (U+2212) below, the
// absolute value with one decimal and "%".
QString trimText(const QString& lang, double trim);

// Which mixture hint the freeze frame gets: none, lean or rich.
enum class MixtureHint { none, lean, rich };
MixtureHint mixtureHint(const obd::ObdFreezeFrame& frame, const QStringList& remarks);

class ObdCodeCard : public tk::StatefulWidget {
public:
    struct Args {
        obd::ObdCode code;
        // The lookup started for this code text by the reading run; the card
        // keeps the one it was first built with.
        rt::SharedFuture<ExplainResult> explanation;
        // The explanation may be saved to the log (a real scan in mode scan).
        bool canSave = false;
        // The code belongs to a car being inspected, not to the owner's car.
        bool otherCar = false;
        tk::Key key;
    };
    explicit ObdCodeCard(Args a);
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

class ObdFreezeCard : public tk::StatelessWidget {
public:
    struct Args {
        obd::ObdFreezeFrame frame;
        tk::Key key;
    };
    explicit ObdFreezeCard(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

}  // namespace mer
