#pragma once
// A workshop's bill opened from its link (or a pasted one), shown whole, and
// put into one of the owner's own cars' service log in one step.
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

struct BillScreenArgs {
    std::optional<QString> token;
    tk::Key key;
};
class BillScreen : public tk::StatefulWidget {
public:
    explicit BillScreen(BillScreenArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    BillScreenArgs args;
};

}  // namespace mer
