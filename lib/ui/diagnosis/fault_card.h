#pragma once
// The card of one expected fault: closed to its title, likelihood chip and
// first evidence line, opened by a tap to its urgency, signs, first steps,
// the other evidence lines and the nearest centre offering its services.
// Also the label and colour of a likelihood level, shared by the outlook cards.
#include "lib/core/diagnosis/fault_outlook.h"
#include "lib/l10n/app_localizations.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace mer {

// "likely", "watch", "possible"; anything else reads as rare.
QString faultLevelLabel(const AppLocalizations& l, const QString& level);
tk::Color faultLevelColour(const QString& level);

// The evidence lines of a fault, strongest first; numbers written in `lang`.
QStringList faultEvidenceLines(const AppLocalizations& l, const QString& lang, const ExpectedFault& fault);

class FaultCard : public tk::StatefulWidget {
public:
    struct Args {
        ExpectedFault fault;
        tk::Key key;
    };
    explicit FaultCard(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
