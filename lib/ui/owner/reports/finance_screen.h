#pragma once
// What the owner spent on the current car over a chosen period: fuel, the
// other expenses and the priced service records, per currency, split into
// day, week or month buckets, with the share of each category and, where the
// odometers allow it, the cost per kilometre. The figures come from the
// spend report of the car log; the screen chooses the period and grouping.
#include "lib/core/carlog/figures/spend_report.h"
#include "toolkit/tk.h"

#include <QString>

namespace mer {

class AppLocalizations;

class FinanceScreen : public tk::StatefulWidget {
public:
    FinanceScreen() = default;
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The label of one bucket row: its day, its week as a period, or its month
// as "2024/03".
QString spendBucketLabel(const AppLocalizations& l, const QString& lang, const SpendBucket& bucket, SpendGrouping grouping);

}  // namespace mer
