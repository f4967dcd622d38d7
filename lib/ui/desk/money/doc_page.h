#pragma once
// The page of one bill: what was sold, bought or returned with its money
// (discount, total, paid, left, profit, each payment), where it came from and
// the papers that came back from it; from it money is taken or paid out on
// the bill, the bill is sent, goods are given back and the bill is cancelled.
#include "lib/core/desk/bills.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class DeskDocScreen : public tk::StatefulWidget {
public:
    struct Args {
        qint64 id = 0;
        std::optional<DeskDoc> doc;  // shown at once, then read afresh
        tk::Key key;
    };
    explicit DeskDocScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
