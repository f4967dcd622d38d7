#pragma once
// The office's money texts, the labels of till entries and two small display
// controls shared by the reports and the till. No state, no calls.
#include "lib/l10n/app_localizations.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

// "$1,234.5" for "USD"; "250,000 IQD" for any other code; isolated left to right.
QString fmtSum(double amount, const QString& currency);
// "+" or "−" (U+2212), "$" for "USD", the magnitude, " IQD" for any other
// code; isolated left to right.
QString fmtSigned(const QString& currency, bool incoming, double amount);

// The category of an expense ("Other" for any unknown code).
QString expenseLabel(const AppLocalizations& l, const QString& code);
// The kind of a till entry; an unknown code as it stands, isolated.
QString payKindLabel(const AppLocalizations& l, const QString& code);
// The account money went to or came from; an unknown code as it stands, isolated.
QString accountLabel(const AppLocalizations& l, const QString& code);

struct SumLineArgs {
    QString label;
    QString value;
    std::optional<tk::Color> color;  // the value's only
    bool strong = false;
    tk::Key key;
};
// A label at the start and an amount at the end; they wrap when they do not fit.
class SumLine : public tk::StatelessWidget {
public:
    explicit SumLine(SumLineArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    SumLineArgs args;
};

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
