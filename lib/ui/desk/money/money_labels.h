#pragma once
// Money words and tiles of the desk's money screens: amounts with their
// currency, signed till amounts, the words of till kinds, expense kinds and
// accounts, a figure tile and a label-and-amount line.
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

class AppLocalizations;

// "USD": "$" and the plain amount, kept left to right; any other currency:
// the money text with "IQD".
QString fmtSum(double amount, const QString& currency);
// "+" for money in, "−" for money out, then "$" for "USD", the plain amount,
// and " IQD" for any other currency; kept left to right.
QString fmtSigned(const QString& currency, bool moneyIn, double amount);

QString payKindLabel(const AppLocalizations& l, const QString& kind);
QString expenseLabel(const AppLocalizations& l, const QString& category);
QString accountLabel(const AppLocalizations& l, const QString& account);

// A card with a muted label, a large bold figure (in `figureColor` when
// given), an optional small line and an optional note (in `noteColor`).
struct FigureTileArgs {
    QString label;
    QString figure;
    std::optional<QString> below;
    std::optional<QString> note;
    std::optional<tk::Color> figureColor, noteColor;
    tk::Key key;
};
class FigureTile : public tk::StatelessWidget {
public:
    explicit FigureTile(FigureTileArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    FigureTileArgs args;
};

// A label and an amount on one line, the amount at the end; `key` names the
// line.
struct SumLineArgs {
    QString label;
    QString amount;
    std::optional<tk::Color> color;
    bool strong = false;
    tk::Key key;
};
class SumLine : public tk::StatelessWidget {
public:
    explicit SumLine(SumLineArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    SumLineArgs args;
};

}  // namespace mer
