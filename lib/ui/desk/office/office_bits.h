#pragma once
// A small display control of the office's reports and till; the money
// texts, labels and lines they share with the till are in money_labels.h.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/desk/money/money_labels.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

// Two controls side by side from 330 (times the text scale) wide, else stacked.
class TwoUp : public tk::StatelessWidget {
public:
    TwoUp(tk::WidgetPtr first, tk::WidgetPtr second, tk::Key key = {})
        : tk::StatelessWidget(std::move(key)), first(std::move(first)), second(std::move(second)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    // Whether a width lays the two out side by side.
    static bool sideBySide(double width, double textScale);
    tk::WidgetPtr first, second;
};

}  // namespace mer
