#pragma once
// The deposit receipt or sale paper between a seller and a buyer: the form,
// the standard clauses, the paper's language; the service makes the PDF from
// what is sent (and keeps none of it), which goes to the share sheet.
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

// What an opener may fill in; everything is optional.
struct ContractScreenArgs {
    std::optional<QString> car;
    std::optional<QString> currency;
    std::optional<qint64> year;
    std::optional<qint64> km;
    std::optional<double> price;
    tk::Key key;
};

class ContractScreen : public tk::StatefulWidget {
public:
    explicit ContractScreen(ContractScreenArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ContractScreenArgs args;
};

}  // namespace mer
