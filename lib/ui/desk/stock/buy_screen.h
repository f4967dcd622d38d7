#pragma once
// One purchase of goods from a supplier: lines found by name, part number,
// brand or barcode (typed or scanned) and parts not in stock, the supplier,
// the money, then one request to the desk.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class BuyScreen : public tk::StatefulWidget {
public:
    struct Args {
        tk::Key key;
    };
    explicit BuyScreen(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
