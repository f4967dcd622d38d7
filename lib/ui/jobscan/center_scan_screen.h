#pragma once
// The workshop side of a scan visit: claim it by its code, scan, send.
#include <QString>
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class CenterScanScreen : public tk::StatefulWidget {
public:
    struct Args {
        std::optional<QString> code;
        tk::Key key;
    };
    explicit CenterScanScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
