/*
 * Turns typed amounts into numbers, numbers into field text, and money from one currency into
 * another. readNumber and readDecimal both pass through numberText, so the same digit limits hold
 * for both. typedAmountSent asks typedAmountText directly and applies no such limits.
 */
#include "lib/core/desk/stock_numbers.h"

#include "lib/core/base/typed_number.h"
#include "lib/core/workshop/lenient.h"
#include "runtime/numbers.h"

#include <cmath>

namespace mer {
namespace stock_numbers_impl {

// The one amount rule, then at most 12 whole digits and 4 decimals.
std::optional<QString> numberText(const QString& text) {
    std::optional<QString> plain = typedAmountText(text);
    if (!plain) return std::nullopt;
    // "1234.56" has its point at 4, which gives 4 whole digits and 7 - 4 - 1 = 2 decimals.
    const qsizetype point = plain->indexOf(u'.');
    const qsizetype whole = point < 0 ? plain->size() : point;
    const qsizetype decimals = point < 0 ? 0 : plain->size() - point - 1;
    if (whole > 12 || decimals > 4) return std::nullopt;
    return plain;
}

}  // namespace stock_numbers_impl

using stock_numbers_impl::numberText;

std::optional<double> readNumber(const QString& text) {
    const auto plain = numberText(text);
    if (!plain) return std::nullopt;
    return rt::parseReal(QStringView(*plain));
}

std::optional<Decimal> readDecimal(const QString& text) {
    const auto plain = numberText(text);
    if (!plain) return std::nullopt;
    return Decimal::parse(*plain);
}

QString stockLatinDigitsOf(const QString& text) { return latinDigits(text.trimmed()); }

bool typedAmountReads(const QString& text) { return readDecimal(stockLatinDigitsOf(text)).has_value(); }

QString typedAmountSent(const QString& typed) { return typedAmountText(typed).value_or(stockLatinDigitsOf(typed)); }

QString plainNumber(double value) {
    // NaN and the infinities have no digits to round or trim.
    if (!std::isfinite(value)) return rt::formatReal(value);
    const double whole = std::round(value);
    if (whole == value) return rt::formatFixed(value, 0);
    QString s = rt::formatFixed(value, 3);
    // Zeros are trimmed only behind a point, and the point goes last: "2.500" becomes "2.5",
    // "2.000" becomes "2." and then "2".
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s;
}

double turnMoney(double amount, const QString& from, const QString& to, double rate) {
    if (from == to || amount == 0) return amount;
    // 10 dollars at 1310 are 13100 dinars, or 52.4 steps, which rounds to 52 steps and gives
    // 13000.
    if (from == u"USD") return rt::roundHalfAway(amount * rate / 250.0) * 250.0;
    const double divisor = rate > 0 ? rate : 1.0;
    // 5000 dinars at 1310 are about 381.68 cents, which gives 3.82.
    return rt::roundHalfAway(amount / divisor * 100.0) / 100.0;
}

}  // namespace mer
