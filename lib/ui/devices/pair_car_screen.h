#pragma once
// Links a car screen to the account by the code the car screen shows.
#include <QString>
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class PairCarScreen : public tk::StatefulWidget {
public:
    struct Args {
        std::optional<QString> code;
        tk::Key key;
    };
    explicit PairCarScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
