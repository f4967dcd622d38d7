#pragma once
// One fault code of a job as a row: the code, its title and urgency (given,
// else from the catalog in the app's language), and the way into the code's
// explanation. The circuit and wiring-map buttons join the row once the
// wiring books exist; until then they are left out rather than shown dead.
#include "lib/core/catalog/catalog.h"
#include "lib/core/records/car_events.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

struct ShopCodeRowArgs {
    QString code;
    std::optional<QString> title;
    std::optional<QString> urgency;
    bool gone = false;  // no longer present on the car
    std::optional<Variant> variant;  // the car the code is explained for
    tk::Key key;  // "code-row-" followed by the code when none
};

class ShopCodeRow : public tk::StatefulWidget {
public:
    explicit ShopCodeRow(ShopCodeRowArgs a);
    std::unique_ptr<tk::StateBase> createState() const override;
    ShopCodeRowArgs args;
};

}  // namespace mer
