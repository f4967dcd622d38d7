#pragma once
// The buyer's check of a used car before paying for it: seven steps from the
// car and its papers to the adapter's readings and the verdict, kept as one
// draft on the device.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class BuyerScreen : public tk::StatefulWidget {
public:
    explicit BuyerScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
