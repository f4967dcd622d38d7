#pragma once
// The job's details that are not lines or money: the read-only card on the
// job page (with the reminder of the next visit after delivery) and the page
// that changes them.
#include "lib/core/desk/jobs.h"
#include "lib/ui/desk/job/job_page.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <optional>

namespace mer {

struct JobDetailsCardArgs {
    DeskJob job;
    JobPress press;
    tk::Key key = tk::Key(QStringLiteral("dj-details"));
};
// Nothing for a cancelled job or a staff member who may not "jobs".
class JobDetailsCard : public tk::StatelessWidget {
public:
    explicit JobDetailsCard(JobDetailsCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobDetailsCardArgs args;
};

struct JobDetailsScreenArgs {
    DeskJob job;
    tk::Key key;
};
// The details form; closes with the body to send, or with nothing when left
// by the back action.
class JobDetailsScreen : public tk::StatefulWidget {
public:
    explicit JobDetailsScreen(JobDetailsScreenArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    JobDetailsScreenArgs args;
};

// Opens the details form over `job` and sends what it returns through `press`.
rt::Task<void> editJobDetails(tk::ContextRef context, DeskJob job, JobPress press);

}  // namespace mer
