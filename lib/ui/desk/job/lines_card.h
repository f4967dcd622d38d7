#pragma once
// The job's parts and labour: the card that lists them, the sheet in which
// one line is written or changed, and the stock item picker.
#include "lib/core/desk/bills.h"
#include "lib/core/desk/jobs.h"
#include "lib/ui/desk/job/job_page.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

struct JobLinesCardArgs {
    DeskJob job;
    JobPress press;
    tk::Key key = tk::Key(QStringLiteral("dj-lines"));
};
class JobLinesCard : public tk::StatelessWidget {
public:
    explicit JobLinesCard(JobLinesCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobLinesCardArgs args;
};

// What the item picker answers: a stock item and its name, or no item and
// the name typed by hand.
struct PickedItem {
    std::optional<PickItem> item;
    QString name;
};
rt::Task<std::optional<PickedItem>> djPickItem(tk::BuildContext& context);

}  // namespace mer
