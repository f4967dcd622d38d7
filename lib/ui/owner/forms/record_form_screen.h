#pragma once
// The page on which the owner adds a service record to the current car, or
// edits one: what was done, its category, day, odometer, workshop, total with
// its currency, line items and notes. Values read from an invoice stay marked
// as read from it while the owner leaves them unchanged. Saving goes through
// the owner features (stored at once, queued, pushed); the page waits for the
// outcome and says it: saved, kept on the phone until the connection is
// back, parked as a likely duplicate (the owner is asked), or refused.
#include "lib/core/carlog/log_forms.h"
#include "lib/core/records/passport.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

struct RecordFormArgs {
    std::optional<ServiceRecord> existing;
    std::optional<RecordPrefill> prefill;
    std::optional<QString> initialCategory;
    std::optional<QString> initialTitle;
};

class RecordFormScreen : public tk::StatefulWidget {
public:
    explicit RecordFormScreen(RecordFormArgs a = {}) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    RecordFormArgs args;
};

// Opens the form as a page and completes when it closes.
rt::Task<void> openRecordForm(tk::ContextRef context, RecordFormArgs args = {});

// The question about a record the service parked as a likely duplicate: keep
// it as a second record (pushed again) or drop it. Dismissing settles nothing.
rt::Task<void> askDuplicate(tk::ContextRef context, QString vehicleId, QString recordId);

}  // namespace mer
