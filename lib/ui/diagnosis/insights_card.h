#pragma once
// The card "Compared with earlier scans": the scan insights of a car.
#include "lib/core/diagnosis/scan_insights.h"
#include "lib/l10n/app_localizations.h"
#include "toolkit/tk.h"

#include <QSet>
#include <QString>
#include <vector>

namespace mer {

// The sentence of one insight on the card: the insight's text, and for the
// consumption insight a second sentence when the newest scan holds a
// mixture code.
QString insightLine(const AppLocalizations& l, const ScanInsight& insight, const QSet<QString>& codes);

class InsightsCard : public tk::StatelessWidget {
public:
    struct Args {
        std::vector<ScanInsight> insights;
        QSet<QString> codes;  // codes of the newest scan
        tk::Key key;
    };
    explicit InsightsCard(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

}  // namespace mer
