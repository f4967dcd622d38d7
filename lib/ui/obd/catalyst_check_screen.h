#pragma once
// The converter check of the buyer check; closes with its CatalystVerdict.
#include "lib/ui/obd/obd_modes.h"
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class CatalystCheckScreen : public tk::StatefulWidget {
public:
    struct Args {
        LinkFactory links;
        rt::Micros longest = rt::seconds(45);
        tk::Key key;
    };
    explicit CatalystCheckScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
