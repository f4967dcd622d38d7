#pragma once
// The current car's running costs: every expense recorded and the measured
// fuel consumption; each opens the expense form's sheet.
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

}  // namespace mer
