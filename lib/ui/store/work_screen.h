#pragma once
// The work log of an owner who drives for a ride-hailing or delivery app: the
// days of a period, what is left per currency after fuel, wear and other
// spending, and the sheet that adds, edits or deletes one day.
#include "lib/core/carlog/book_kinds.h"
#include "runtime/instant.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class WorkScreen : public tk::StatefulWidget {
public:
    explicit WorkScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The days of the book shown for a period of 1, 7 or 30 days ending today
// (days dated later are shown too), in the book's order.
std::vector<WorkDay> workShownDays(const std::vector<WorkDay>& days, int periodDays, rt::Instant now);

// The date picker's range for a day: 1 January three years before its year
// up to today, and the first date it shows, kept inside that range.
struct WorkDayRange {
    QDate first, initial, last;
};
WorkDayRange workDayRange(QDate day, QDate today);

struct WorkSheetArgs {
    QString vehicleId;
    std::optional<WorkDay> existing;
    tk::Key key;
};
class WorkSheet : public tk::StatefulWidget {
public:
    explicit WorkSheet(WorkSheetArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    WorkSheetArgs args;
};

// Opens the sheet over `context`; completes when it closes.
rt::Task<void> showWorkSheet(tk::ContextRef context, QString vehicleId, std::optional<WorkDay> existing = std::nullopt);

}  // namespace mer
