#pragma once
// The faults to expect on the current car, from its model's outlook: what the
// model is known for, what is closest in the next 10,000 km, what must not be
// ignored and what wears out on every car. `outlookBody` lays out any outlook
// in those sections; the any-car screen shows a chosen model's with it.
#include "lib/core/diagnosis/fault_outlook.h"
#include "lib/l10n/app_localizations.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>
#include <vector>

namespace mer {

class OutlookScreen : public tk::StatefulWidget {
public:
    explicit OutlookScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The four sections of an outlook, each fault at most once among known,
// soon and danger (a wear fault may also stand under known).
struct OutlookSections {
    std::vector<ExpectedFault> known;   // at most 6
    std::vector<ExpectedFault> soon;    // at most 6
    std::vector<ExpectedFault> danger;  // at most 5
    std::vector<ExpectedFault> wear;    // at most 6
};
OutlookSections outlookSections(const FaultOutlook& outlook);

// The sentence that says what the outlook was drawn from.
QString outlookCoverage(const AppLocalizations& l, const QString& lang, const FaultOutlook& outlook);

// The elements of an outlook, in order: the coverage card, the non-empty
// sections with their cards, the button to every fault kept.
std::vector<tk::WidgetPtr> outlookBody(tk::BuildContext& context, const FaultOutlook& outlook);

}  // namespace mer
