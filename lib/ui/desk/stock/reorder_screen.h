#pragma once
// The parts to buy now, as the desk works them out from stock and sales; the
// whole list copied or sent as the desk's own text.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class ReorderScreen : public tk::StatefulWidget {
public:
    struct Args {
        tk::Key key;
    };
    explicit ReorderScreen(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
