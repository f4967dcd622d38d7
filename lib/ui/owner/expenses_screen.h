#pragma once
// The current car's running costs: every expense recorded, the measured fuel
// consumption and the sheet that opens the expense form; the name and icon
// of an expense category.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

class AppLocalizations;

class ExpensesScreen : public tk::StatelessWidget {
public:
    explicit ExpensesScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// The category's name; an unknown key (or none) is "Other".
QString expenseCategoryLabel(const AppLocalizations& l, const std::optional<QString>& key);
// The category's glyph; an unknown key gives the "other" glyph.
char32_t expenseCategoryIcon(const std::optional<QString>& key);
// "LPG gas", "CNG", ... of a fuel type; empty for none.
QString fuelTypeLabel(const AppLocalizations& l, const std::optional<QString>& fuelType);

// Opens the expense form for the car in a sheet: a new expense of
// `category`, or the expense with id `existingId`; completes when it closes.
rt::Task<void> showExpenseSheet(tk::ContextRef context, QString vehicleId, QString category = QStringLiteral("other"),
                                std::optional<QString> existingId = std::nullopt);

}  // namespace mer
