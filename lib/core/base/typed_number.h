#pragma once
// What a person types as a number, read by one rule: every amount, count and
// reading typed into the program goes through these readers.
//
// The text is trimmed; Arabic-Indic (U+0660..U+0669) and Persian
// (U+06F0..U+06F9) digits count as their Latin digits, the Arabic decimal
// mark (U+066B) as "." and the Arabic thousands mark (U+066C) as ",". What is
// left must be digits, optionally grouped by commas that can only mark
// thousands (each after a digit and before exactly three digits, none after
// the point), then optionally a point and digits: "1,250.5" is 1250.5, while
// a decimal comma ("12,5") is refused rather than read as 125. No sign, no
// exponent, no blank inside, no point without digits on both sides.
#include <QString>
#include <QStringView>
#include <optional>

namespace mer {

// The text with every Arabic-Indic and Persian digit made Latin, U+066B made
// "." and U+066C ","; every other character kept.
QString latinDigitForms(QStringView text);
// The same, trimmed.
QString typedLatin(QStringView typed);

// Whether every "," of a Latin text can be a thousands mark.
bool commasAreThousands(QStringView latin);

// The typed amount as plain ASCII decimal text, without thousands marks
// ("1250.5", "12", "0.50"); none when it breaks the rule (also
// for an empty text).
std::optional<QString> typedAmountText(QStringView typed);
// The same as a number; none also when it does not fit a double.
std::optional<double> readTypedAmount(QStringView typed);
// A typed whole number (thousands commas allowed, no point); none otherwise
// or when it does not fit.
std::optional<qint64> readTypedWhole(QStringView typed);

}  // namespace mer
