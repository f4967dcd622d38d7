#pragma once
// What owners of cars like the owner's report: the faults they met, the
// services they had done, the prices they paid and what they say about fuel
// stations, from the figures the car log keeps.
#include "toolkit/tk.h"

#include <QString>
#include <QtGlobal>
#include <memory>

namespace mer {

class MarketScreen : public tk::StatefulWidget {
public:
    explicit MarketScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The filled part of a bar, 0 … 1: count over the list's first count; nothing
// when that first count is not above zero.
double marketBarFill(qint64 count, qint64 max);
// "#,##0.##" in English digits, a space and the currency when there is one,
// isolated left to right.
QString marketPrice(double amount, const QString& currency);

}  // namespace mer
