#pragma once
// What the car's energy really costs: the gas-kit card of the tank log with
// the sheet in which the owner records the kit, and the charging card of the
// expenses list.
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/figures/cost_per_km.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <optional>
#include <vector>

namespace mer {

class AppLocalizations;

// x rounded to whole units when |x| is 10 or more, else to two decimals.
double shortAmount(double x);
// The name of a charge source: "home", "generator", "station", else other.
QString chargeSourceLabel(const AppLocalizations& l, const QString& source);

// The current car's gas-kit savings; nothing without a current car.
class GasCard : public tk::StatelessWidget {
public:
    explicit GasCard(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// The sheet with the kit's odometer, cost and day (and the currency of the
// cost when the car profile has none). It keeps the sheet open and says what
// is missing instead of storing a kit without its odometer or a cost without
// a currency.
class GasSheet : public tk::StatefulWidget {
public:
    GasSheet() = default;
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Opens the sheet for the current car; completes when it closes. Does
// nothing without a current car.
rt::Task<void> showGasSheet(tk::ContextRef context);

struct ChargingCardArgs {
    // Of the car's expenses (chargingSummary), worked out with the page's figures.
    std::optional<ChargingSummary> summary;
    tk::Key key;
};
// The price per kWh of each charge source and the energy and money per 100 km.
class ChargingCard : public tk::StatelessWidget {
public:
    explicit ChargingCard(ChargingCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    ChargingCardArgs args;
};

}  // namespace mer
