#pragma once
// The sheet in which the owner records one thing paid for a car, or edits or
// deletes a recorded one: category, amount and currency, day, odometer, note
// and, by category, the details of a fuel fill or of a charge. The sheet
// closes first; the owner features then keep the expense on the phone at once
// and send it when online. The opener is told when the expense waits for the
// connection or was refused.
#include "lib/core/carlog/expenses.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

struct ExpenseFormArgs {
    QString vehicleId;
    QString category = QStringLiteral("other");
    std::optional<Expense> existing;
};

// The sheet's content.
class ExpenseForm : public tk::StatefulWidget {
public:
    explicit ExpenseForm(ExpenseFormArgs a) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ExpenseFormArgs args;
};

// The number text of an amount, litres or kWh: 45 for 45.0, 12.5 as it is.
QString fmtPlainInput(double number);

// Opens the form as a scroll-controlled sheet with a drag handle (an existing
// expense's category wins over `category`); completes when the sheet closes.
rt::Task<void> showExpenseSheet(tk::ContextRef context, QString vehicleId, QString category = QStringLiteral("other"),
                                std::optional<Expense> existing = std::nullopt);

// The page the route table opens for ExpenseSheetPage (a notice or a quick
// action): the form for the current car under a title; an empty page
// without a car.
class ExpenseSheet : public tk::StatelessWidget {
public:
    explicit ExpenseSheet(QString category) : category(std::move(category)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    QString category;
};

}  // namespace mer
