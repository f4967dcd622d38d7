#pragma once
// The full screen that stands in place of the whole app while the running
// version is too old for the service: the two versions, the store link when
// there is one, and a retry that syncs again.
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class UpdateGate : public tk::StatefulWidget {
public:
    struct Args {
        QString minVersion;  // three dot-separated numbers
        tk::Key key;
    };
    explicit UpdateGate(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
