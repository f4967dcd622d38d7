#pragma once
// The customers to write to: those whose next visit has come and those not
// seen for six months, each group paged, with a WhatsApp chat per customer
// and the reminded mark it leaves.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class DueScreen : public tk::StatefulWidget {
public:
    struct Args {
        tk::Key key;
    };
    explicit DueScreen(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
