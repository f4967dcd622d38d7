#pragma once
// The job page's first cards: whose car it is, and the button that moves the
// job one status on (or asks the customer to agree), with the confirmation
// that hands the car over.
#include "lib/core/desk/jobs.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/desk/job/job_page.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>

namespace mer {

struct JobCardArgsOf {
    DeskJob job;
    JobPress press;
    JobMove move;  // the next-step card only
    tk::Key key;
};

// Asks whose car it is; nothing once the job has a customer, is cancelled,
// or the staff member may not "jobs".
class JobWhoseCard : public tk::StatelessWidget {
public:
    explicit JobWhoseCard(JobCardArgsOf a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobCardArgsOf args;
};

// One filled button (key "dj-next"), or nothing.
class JobNextStep : public tk::StatelessWidget {
public:
    explicit JobNextStep(JobCardArgsOf a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobCardArgsOf args;
};

// The button text for moving to `status`.
QString djGo(const AppLocalizations& l, const QString& status);
// Asks to confirm handing the car over, then moves the job to "delivered".
rt::Task<void> deliver(tk::ContextRef context, DeskJob job, JobMove move);

}  // namespace mer
