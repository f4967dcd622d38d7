#pragma once
// One product of the store: its photos, name, price, facts, whether it fits
// the current car, its notes and description, and the cart action.
#include "toolkit/tk.h"

#include <QtGlobal>
#include <memory>

namespace mer {

class ProductScreen : public tk::StatefulWidget {
public:
    explicit ProductScreen(qint64 productId, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), productId(productId) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    qint64 productId;
};

// The model-year range of a product: "2015+", "≤2012", "2015–2020"; empty without years.
QString productYears(std::optional<qint64> from, std::optional<qint64> to);

}  // namespace mer
