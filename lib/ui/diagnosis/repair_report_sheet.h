#pragma once
// The sheet where the owner tells what a repaired fault turned out to be:
// one of the explanation's causes or "Something else", optionally the
// service centre that did it and a note. Saving marks the code repaired on
// the current car and reports the answer to the service.
#include "lib/core/records/car_events.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class RepairReportSheet : public tk::StatefulWidget {
public:
    struct Args {
        Explanation explanation;
        tk::Key key;
    };
    explicit RepairReportSheet(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// Shows the sheet for the explanation as a modal bottom sheet that may take
// the full height, with a drag handle; completes when it closes.
rt::Task<void> showRepairReportSheet(tk::ContextRef context, Explanation explanation);

}  // namespace mer
