#pragma once
// The card that sums up one month of a car: what was spent per currency
// against the month before, the distance, fuel and service visits, the papers
// and reminders coming up and what the sums leave out. It is drawn to stand
// alone as a picture: its own shape, gradient, pattern and closing line.
#include "lib/core/carlog/figures/spend_report.h"
#include "runtime/time.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

struct SummaryCardArgs {
    MonthlySummary summary;
    QString title;     // the car's title
    QString subtitle;  // the month, already formatted
    // The day the papers' days left are counted from; none: the context's clock.
    std::optional<rt::LocalDate> today;
    tk::Key key = "sum-card";
};

class SummaryCard : public tk::StatelessWidget {
public:
    explicit SummaryCard(SummaryCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    SummaryCardArgs args;
};

}  // namespace mer
