#pragma once
// Every fault of one outlook, grouped by the car system it belongs to, with a
// search over names and signs.
#include "lib/core/diagnosis/fault_outlook.h"
#include "lib/l10n/app_localizations.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace mer {

// The heading of a system group; an unknown system reads as hybrid and electric.
QString faultSystem(const AppLocalizations& l, const QString& system);

// The faults whose name or signs hold `search` (letter case counts; an empty
// search passes all), grouped by system in the order each system first comes.
std::vector<std::pair<QString, std::vector<ExpectedFault>>> faultsBySystem(const FaultOutlook& outlook,
                                                                           const QString& search);

class AllFaultsScreen : public tk::StatefulWidget {
public:
    struct Args {
        FaultOutlook outlook;
        tk::Key key;
    };
    explicit AllFaultsScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
