#pragma once
// The notes card of a workshop job: what was found on the car, what the job
// waits for, and the sheet that changes them with the odometer reading; and
// the buttons that add a picture of the car to an open job, before or after
// the work.
#include "lib/core/desk/jobs.h"
#include "lib/ui/desk/job/job_page.h"
#include "runtime/json.h"
#include "toolkit/tk.h"

#include <QString>

namespace mer {

// The body of a notes change: both texts trimmed (empty ones too) and "km"
// only when the odometer field is not blank (null when it is not a whole
// number).
rt::Json jobNotesBody(const QString& found, const QString& waitingFor, const QString& km);

struct JobNotesCardArgs {
    DeskJob job;
    JobPress press;
    tk::Key key = tk::Key(QStringLiteral("dj-notes"));
};
// Nothing for a closed job without findings.
class JobNotesCard : public tk::StatelessWidget {
public:
    explicit JobNotesCard(JobNotesCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobNotesCardArgs args;
};

// The stage a new picture is offered with: "after" while the job is
// "working" or "ready", else "before".
QString suggestedStage(const QString& status);

struct JobPhotoAddArgs {
    DeskJob job;
    JobPress press;
    tk::Key key = tk::Key(QStringLiteral("dj-photo-add"));
};
// Nothing for a job that is no longer open.
class JobPhotoAdd : public tk::StatelessWidget {
public:
    explicit JobPhotoAdd(JobPhotoAddArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobPhotoAddArgs args;
};

}  // namespace mer
