#pragma once
// The fault outlook of any catalog model: found by name, make or VIN, for a
// chosen year and an optional distance, shown in the sections of the owner's
// own outlook.
#include "lib/core/catalog/catalog.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class AnyCarFaultsScreen : public tk::StatefulWidget {
public:
    explicit AnyCarFaultsScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The years the model's variants cover, newest first, each once. A missing
// end year counts as the start year, a missing start year as 1990.
std::vector<qint64> modelYears(const CatalogBundle& catalog, const QString& modelId);

// The make's name and the model's name in `lang`, trimmed (the model's alone
// when the make is not in the catalog).
QString anyCarModelName(const CatalogBundle& catalog, const CarModel& model, const QString& lang);

}  // namespace mer
