#pragma once
// Taking a car in: a known car or a new one with its customer, the visit
// (complaint, odometer, fuel, technician, promised time, what it carries, the
// bill's currency) and pictures as it came in. Closes with the new job's id.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

struct NewJobScreenArgs {
    std::optional<qint64> car;
    tk::Key key;
};
class NewJobScreen : public tk::StatefulWidget {
public:
    explicit NewJobScreen(NewJobScreenArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    NewJobScreenArgs args;
};

// Opens the take-in and, when a job was made and the caller is still shown,
// that job's page; returns when the page is closed.
rt::Task<void> openNewJob(tk::ContextRef context, std::optional<qint64> car = std::nullopt);

}  // namespace mer
