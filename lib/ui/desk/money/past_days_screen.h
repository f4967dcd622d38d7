#pragma once
// The till's earlier days with their money in and out per currency; tapping
// a day closes the page with that day's text.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class PastDaysScreen : public tk::StatefulWidget {
public:
    struct Args {
        tk::Key key;
    };
    explicit PastDaysScreen(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
