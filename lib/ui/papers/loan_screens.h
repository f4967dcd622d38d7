#pragma once
// Lending the car: the hand-over page with the cars still out, who drove how
// far and the returned loans; the hand-over and getting-back forms; the
// report of one loan; the home card of a car lent out; the fuel gauge.
#include "lib/core/carlog/book_kinds.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace mer {

class LoanScreen : public tk::StatefulWidget {
public:
    explicit LoanScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class LoanOutScreen : public tk::StatefulWidget {
public:
    explicit LoanOutScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class LoanBackScreen : public tk::StatefulWidget {
public:
    explicit LoanBackScreen(Loan loan, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), loan(std::move(loan)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Loan loan;
};

class LoanReportScreen : public tk::StatefulWidget {
public:
    explicit LoanReportScreen(Loan loan, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), loan(std::move(loan)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Loan loan;
};

// The home card of a car lent out (one per loan still out); nothing without.
class OpenLoanCard : public tk::StatelessWidget {
public:
    explicit OpenLoanCard(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// The fuel level in whole percent, none until the slider is moved. Levels
// are eighths of the tank rounded half away from zero.
struct FuelGaugeArgs {
    std::optional<qint64> value;
    std::function<void(qint64)> onChanged;
    QString sliderKey;
    tk::Key key;
};
class FuelGauge : public tk::StatelessWidget {
public:
    explicit FuelGauge(FuelGaugeArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    FuelGaugeArgs args;
};

// The report lines of a loan of the current car.
QStringList loanLines(tk::BuildContext& context, const Loan& loan);

}  // namespace mer
