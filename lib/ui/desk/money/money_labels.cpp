/*
 * Turns the amounts and codes of the money screens into shown text, and draws two small widgets
 * for them. The functions keep no state: the text depends on the arguments, and the label
 * functions compare codes exactly, with a fallback for codes they don't know. FigureTile and
 * SumLine take text that is already formatted, so a caller formats first and passes the result in.
 */
#include "lib/ui/desk/money/money_labels.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "toolkit/theme.h"

#include <cmath>

namespace mer {

// The sign is written before the "$", so fmtPlain gets the absolute value: -5 in USD becomes "-$"
// and the plain text of 5, not "$" and a negative number.
QString fmtSum(double amount, const QString& currency) {
    if (currency == u"USD") return ltrIsolate((amount < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + fmtPlain(std::abs(amount)));
    return fmtMoney(amount, QStringLiteral("IQD"));
}

// The sign comes from moneyIn alone, so amount is meant to be a size of zero or more. 5 USD going
// out gives the minus sign, "$" and the plain text of 5; 5 IQD coming in gives "+", that text and
// " IQD".
QString fmtSigned(const QString& currency, bool moneyIn, double amount) {
    const QString size = fmtPlain(amount);
    QString s = moneyIn ? QStringLiteral("+") : minusSign();
    if (currency == u"USD") s += u'$';
    s += size;
    if (currency != u"USD") s += QStringLiteral(" IQD");
    return ltrIsolate(s);
}

// A kind without words here is shown as its own code, so an entry of a new kind still says
// something.
QString payKindLabel(const AppLocalizations& l, const QString& kind) {
    if (kind == u"doc") return l.doPayDoc();
    if (kind == u"debt") return l.doPayDebt();
    if (kind == u"expense") return l.doPayExpense();
    if (kind == u"salary") return l.doPaySalary();
    if (kind == u"draw") return l.doPayDraw();
    if (kind == u"put") return l.doPayPut();
    return ltrIsolate(kind);
}

// Unlike the other two label functions, an unknown category does not show its code: it reads as
// "other", as does the code "other" itself.
QString expenseLabel(const AppLocalizations& l, const QString& category) {
    if (category == u"rent") return l.doExpRent();
    if (category == u"power") return l.doExpPower();
    if (category == u"salary") return l.doExpSalary();
    if (category == u"tools") return l.doExpTools();
    if (category == u"transport") return l.doExpTransport();
    if (category == u"food") return l.doExpFood();
    if (category == u"tax") return l.doExpTax();
    return l.catOther();
}

QString accountLabel(const AppLocalizations& l, const QString& account) {
    if (account == u"cash") return l.doAccCash();
    if (account == u"card") return l.doAccCard();
    if (account == u"wallet") return l.doAccWallet();
    if (account == u"bank") return l.doAccBank();
    return ltrIsolate(account);
}

tk::WidgetPtr FigureTile::build(tk::BuildContext& context) const {
    const auto& text = tk::Theme::of(context).textTheme;
    const MerLook look = MerLook::of(context);
    std::vector<tk::WidgetPtr> col{
        tk::Text(args.label, {.style = text.bodyMedium.merge({.color = look.muted()})}),
        tk::Text(args.figure, {.style = text.headlineSmall.merge({.fontWeight = 700, .color = args.figureColor})}),
    };
    // The optional lines are added only when present, below before note, so a missing one leaves
    // no empty row or spacing.
    if (args.below) col.push_back(tk::Text(*args.below, {.style = text.bodySmall.merge({.color = look.muted()})}));
    if (args.note) col.push_back(tk::Text(*args.note, {.style = text.bodySmall.merge({.color = args.noteColor})}));
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 4,
                                             .children = std::move(col)})});
}

tk::WidgetPtr SumLine::build(tk::BuildContext& context) const {
    const auto& text = tk::Theme::of(context).textTheme;
    // strong changes the label and the amount alike, while color is merged into the amount's own
    // copy of the style, leaving the label as it was.
    tk::TextStyle style = args.strong ? text.titleMedium.merge({.fontWeight = 700}) : text.bodyMedium;
    tk::TextStyle amount = style;
    if (args.color) amount = amount.merge({.color = *args.color});
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 2),
                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                          .spacing = 12,
                                          .children = {tk::Expanded({.child = tk::Text(args.label, {.style = style})}),
                                                       tk::Text(args.amount, {.style = amount})}})});
}

}  // namespace mer
