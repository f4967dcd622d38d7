#pragma once
// The card "Compared with earlier scans": the scan insights of a car.
#include "lib/core/diagnosis/scan_insights.h"
#include "toolkit/tk.h"

#include <QSet>
#include <QString>
#include <vector>

namespace mer {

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
