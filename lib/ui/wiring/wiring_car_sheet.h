#pragma once
// The wiring screen's car chooser, a bottom sheet: the garage's cars and
// those chosen lately, a VIN, or a make, its model and the variant. It
// closes with the variant chosen.
#include "lib/core/catalog/catalog.h"
#include "toolkit/tk.h"

#include <vector>

namespace mer {

struct WiringCarRow {
    QString title;
    Variant variant;
};

struct WiringCarSheetArgs {
    const CatalogBundle* catalog = nullptr;
    std::vector<WiringCarRow> garage;
    std::vector<WiringCarRow> recent;
    QString hint;   // of the name search
    QString empty;  // said when there is nothing to offer yet
    QString lang;
    int year = 2025;
};

class WiringCarSheet : public tk::StatefulWidget {
public:
    explicit WiringCarSheet(WiringCarSheetArgs a) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    WiringCarSheetArgs args;
};

}  // namespace mer
