#pragma once
// The sheet in which one movement of money is written into today's till by
// hand: an expense, a wage, an owner's draw, money put in, or another kind
// the service offers.
#include "lib/core/desk/office.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class TillEntrySheet : public tk::StatefulWidget {
public:
    struct Args {
        TillDay day;
        tk::Key key;
    };
    explicit TillEntrySheet(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// Opens the sheet over `context`; the day of the service's answer when the
// entry was saved, none when the sheet was closed otherwise.
rt::Task<std::optional<TillDay>> openTillEntry(tk::BuildContext& context, TillDay day);

}  // namespace mer
