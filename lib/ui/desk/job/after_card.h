#pragma once
// The last card of the job page: the earlier cards of the same car, the bills
// that came after the job (returns, later sales), and the closing actions:
// the customer's account, giving goods back and cancelling the card.
#include "lib/core/desk/jobs.h"
#include "lib/ui/desk/job/job_page.h"
#include "toolkit/tk.h"

namespace mer {

struct JobAfterCardArgs {
    DeskJob job;
    JobPress press;
    tk::Key key = tk::Key(QStringLiteral("dj-after-card"));
};
// An empty box when there is nothing to link to and nothing to do.
class JobAfterCard : public tk::StatelessWidget {
public:
    explicit JobAfterCard(JobAfterCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobAfterCardArgs args;
};

// What the card offers for a job: give goods back (a closed job with money
// that is not cancelled) and cancel the card (an "undo" right, not cancelled).
struct JobAfterOffers {
    bool giveBack = false;
    bool cancel = false;
};
JobAfterOffers jobAfterOffers(const DeskJob& job, bool mayUndo);

}  // namespace mer
