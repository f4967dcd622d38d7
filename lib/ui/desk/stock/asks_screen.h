#pragma once
// Part asks between workshops: the form of a new ask, the workshop's own asks
// with the prices received, the asks of other workshops with this workshop's
// own price, and this workshop's offers that were taken.
#include "lib/core/desk/stock.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class AppLocalizations;

// The label of an ask status: "open", "taken", anything else closed.
QString askStatus(const AppLocalizations& l, const QString& status);

class PartsAsksScreen : public tk::StatefulWidget {
public:
    struct Args {
        tk::Key key;
    };
    explicit PartsAsksScreen(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
