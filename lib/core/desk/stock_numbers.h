#pragma once
// Numbers typed on the stock, purchase and part-ask screens: reading what a
// user typed (Latin, Arabic-Indic or Persian digits), writing a number back
// into a field, and turning money between dinars and dollars.
#include "lib/core/base/exact_money.h"

#include <QString>
#include <optional>

namespace mer {

// The number typed in `text`, read by the program's one amount rule
// (lib/core/base/typed_number.h: the market's digit forms, commas only where
// they can mark thousands, so "12,5" is refused rather than read as 125),
// with at most 12 whole digits and 4 decimals; none otherwise.
std::optional<double> readNumber(const QString& text);
// The same number as an exact decimal (sums of typed amounts use it).
std::optional<Decimal> readDecimal(const QString& text);

// Whether a typed amount reads (readDecimal of its digits made Latin): what
// a desk form refuses to save while it does not.
bool typedAmountReads(const QString& text);
// A typed amount as a desk form sends it: in the plain form the one amount
// rule reads ("1,500" goes as "1500"); a text it cannot read goes in Latin
// digits as typed, for the service to refuse.
QString typedAmountSent(const QString& typed);

// The stock screens' digit rule: trimmed, Arabic-Indic and Persian digits as
// ASCII digits, nothing else changed (separators stay as typed).
QString stockLatinDigitsOf(const QString& text);

// A number for a field: a whole value without a point ("5"), anything else
// with at most three decimals and no trailing zeros ("2.5", "1.235"; 2.0004
// gives "2").
QString plainNumber(double value);

// `amount` in currency `from` turned into `to` ("IQD" or "USD") at `rate`
// dinars for one dollar. Equal codes or a zero amount give the amount as it
// is. Dollars become dinars in steps of 250 (halves away from zero); dinars
// become dollars rounded to cents, dividing by 1 when the rate is not above 0.
double turnMoney(double amount, const QString& from, const QString& to, double rate);

}  // namespace mer
