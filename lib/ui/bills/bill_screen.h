#pragma once
// A workshop's bill, opened by its token or its link.
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

class BillScreen : public tk::StatefulWidget {
public:
    struct Args {
        std::optional<QString> token;
        tk::Key key;
    };
    explicit BillScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
