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
// exponent, no blank inside, no point without digits on both sides. Where
// the program's language writes thousands with a point (see
// setTypingLanguage), a point that can mark thousands is refused too:
// "25.000" is no number there, rather than 25.
#include <QString>
#include <QStringView>
#include <optional>

namespace mer {

// The text trimmed, with every Arabic-Indic and Persian digit made Latin,
// U+066B made "." and U+066C ","; every other character kept.
QString typedLatin(QStringView typed);

// Whether every "," of a Latin text can be a thousands mark.
bool commasAreThousands(QStringView latin);

// Whether a language writes thousands with a point ("61.250" in Spanish).
bool groupsThousandsWithPoint(QStringView lang);
// Whether a Latin text has a point that can be a thousands mark: one after a
// digit and before exactly three digits, which end the number or meet a
// comma or another point ("25.000", "1.250.000", "1.250,5"); not "12.5",
// "1.2500", nor "0.125" (a lone zero groups nothing).
bool pointCanMarkThousands(QStringView latin);
// The language the program's numbers are typed in, for every reader below:
// where it writes thousands with a point, a text whose point can mark
// thousands reads as no number. The application sets it with its language;
// until then (and after an empty code) a point is a decimal point only.
void setTypingLanguage(QStringView lang);
// Whether the typing language set writes thousands with a point.
bool typingGroupsWithPoint();

// The typed amount as plain ASCII decimal text, without thousands marks
// ("1250.5", "12", "0.50"); none when it breaks the rule (also
// for an empty text).
std::optional<QString> typedAmountText(QStringView typed);
// The same as a number; none also when it does not fit a double.
std::optional<double> readTypedAmount(QStringView typed);
// A typed whole number (thousands commas allowed, no point); none otherwise
// or when it does not fit.
std::optional<qint64> readTypedWhole(QStringView typed);
// A typed year: a whole number of four digits; none for fewer ("209",
// "20a9") or more.
std::optional<qint64> readTypedYear(QStringView typed);

}  // namespace mer
