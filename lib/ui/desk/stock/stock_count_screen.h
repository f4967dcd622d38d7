#pragma once
// Stock-taking: the real number written for each item counted, all sent in
// one save; an empty box changes nothing.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class StockCountScreen : public tk::StatefulWidget {
public:
    struct Args {
        tk::Key key;
    };
    explicit StockCountScreen(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
