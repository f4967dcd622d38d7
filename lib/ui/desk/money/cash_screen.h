#pragma once
// The till of one day: each account's money now and the night before, the
// day's closings, closing today's till, and every money movement of the day.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class CashScreen : public tk::StatefulWidget {
public:
    struct Args {
        tk::Key key;
    };
    explicit CashScreen(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
