#include "lib/ui/desk/office/office_bits.h"

#include "lib/ui/kit/format.h"
#include "toolkit/controls/layout.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>
#include <limits>

namespace mer {
namespace office_bits_parts {

using Label = QString (AppLocalizations::*)() const;

struct Entry {
    const char16_t* code;
    Label text;
};

std::optional<QString> lookUp(const AppLocalizations& l, const QString& code, std::initializer_list<Entry> table) {
    for (const Entry& e : table)
        if (code == e.code) return (l.*e.text)();
    return std::nullopt;
}

}  // namespace office_bits_parts

QString fmtSum(double amount, const QString& currency) {
    if (currency == u"USD") return ltrIsolate(u'$' + fmtPlain(amount));
    return fmtMoney(amount, QStringLiteral("IQD"));
}

QString fmtSigned(const QString& currency, bool incoming, double amount) {
    const bool usd = currency == u"USD";
    QString t = incoming ? QStringLiteral("+") : QString(QChar(0x2212));
    if (usd) t += u'$';
    t += fmtPlain(amount);
    if (!usd) t += QStringLiteral(" IQD");
    return ltrIsolate(t);
}

QString expenseLabel(const AppLocalizations& l, const QString& code) {
    using L = AppLocalizations;
    return office_bits_parts::lookUp(l, code,
                                     {{u"rent", &L::doExpRent},
                                      {u"power", &L::doExpPower},
                                      {u"salary", &L::doExpSalary},
                                      {u"tools", &L::doExpTools},
                                      {u"transport", &L::doExpTransport},
                                      {u"food", &L::doExpFood},
                                      {u"tax", &L::doExpTax}})
        .value_or(l.expCatOther());
}

QString payKindLabel(const AppLocalizations& l, const QString& code) {
    using L = AppLocalizations;
    return office_bits_parts::lookUp(l, code,
                                     {{u"doc", &L::doPayDoc},
                                      {u"debt", &L::doPayDebt},
                                      {u"expense", &L::shMoneyOut},
                                      {u"salary", &L::doPaySalary},
                                      {u"draw", &L::doPayDraw},
                                      {u"put", &L::doPayPut}})
        .value_or(ltrIsolate(code));
}

QString accountLabel(const AppLocalizations& l, const QString& code) {
    using L = AppLocalizations;
    return office_bits_parts::lookUp(
               l, code,
               {{u"cash", &L::doAccCash}, {u"card", &L::doAccCard}, {u"wallet", &L::doAccWallet}, {u"bank", &L::doAccBank}})
        .value_or(ltrIsolate(code));
}

tk::WidgetPtr SumLine::build(tk::BuildContext& context) const {
    const auto& text = tk::Theme::of(context).textTheme;
    tk::TextStyle valueStyle = args.strong ? text.titleSmall.merge({.fontWeight = 700}) : text.bodyMedium;
    if (args.color) valueStyle = valueStyle.merge({.color = *args.color});
    // A wrap keeps both whole: the value moves under the label when the two
    // do not fit side by side, and stands at the end when they do.
    return tk::Wrap({.spacing = 12,
                     .alignment = tk::MainAxisAlignment::spaceBetween,
                     .crossAxisAlignment = tk::CrossAxisAlignment::center,
                     .children = {tk::Text(args.label, {.style = text.bodyMedium}),
                                  tk::Text(args.value, {.style = valueStyle, .textAlign = tk::TextAlign::end})}});
}

bool TwoUp::sideBySide(double width, double textScale) { return !std::isfinite(width) || width >= 330 * textScale; }

tk::WidgetPtr TwoUp::build(tk::BuildContext&) const {
    tk::WidgetPtr a = first, b = second;
    return tk::LayoutBuilder([a, b](tk::BuildContext& ctx, const tk::BoxConstraints& box) -> tk::WidgetPtr {
        if (sideBySide(box.maxWidth, tk::MediaQuery::of(ctx).textScaleFactor))
            return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                            .children = {tk::Expanded(a), tk::Expanded(b)}});
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .children = {a, b}});
    });
}

}  // namespace mer
