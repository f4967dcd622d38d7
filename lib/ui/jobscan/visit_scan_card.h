#pragma once
// One scan that a workshop sent into a scan visit, as both sides see it:
// who scanned and when, each code with its explanation as it arrives, the
// scan's plan, and the most likely faults of the car's outlook.
#include "lib/core/catalog/catalog.h"
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/diagnosis/fault_outlook.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class VisitScanCard : public tk::StatefulWidget {
public:
    struct Args {
        CarScanInfo scan;
        std::optional<FaultOutlook> outlook;
        bool owner = false;             // on the owner's side
        std::optional<Variant> variant;  // the workshop side's catalog variant
        tk::Key key;
    };
    explicit VisitScanCard(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The colour of the "Pending" chip of a code that waits to be confirmed.
inline constexpr quint32 kPendingChipColour = 0xFF2B6CB0;

}  // namespace mer
