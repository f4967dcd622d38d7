#pragma once
// Two small cards that bring the current car's kept fault outlook into other
// screens; each takes no room when nothing is kept or nothing qualifies.
#include "lib/core/diagnosis/fault_outlook.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

// Up to two faults to expect soon, leading to the fault outlook screen.
class OutlookHomeCard : public tk::StatelessWidget {
public:
    explicit OutlookHomeCard(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// "Most likely on your car": the expected faults ranked against codes,
// symptoms or lamps.
class LikelyFaultsCard : public tk::StatelessWidget {
public:
    struct Args {
        QStringList codes;
        QStringList symptoms;
        QStringList lamps;
        bool framed = true;
        tk::Key key;
    };
    explicit LikelyFaultsCard(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

// The faults of the home card: known ones that are not wear and likely or
// watched, then the soon ones, each once, at most two.
std::vector<ExpectedFault> homeCardFaults(const FaultOutlook& outlook);
// A share as a whole percentage, halves away from zero; none when it is too
// large to be one.
std::optional<qint64> sharePercent(double share);
// That percentage with "%", isolated left to right; "—" without one.
QString sharePercentText(double share);
// The share drawn by a bar: held between 0.04 and 1.
double shareBar(double share);

}  // namespace mer
