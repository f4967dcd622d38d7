#pragma once
// Digits typed or stored in the scripts of this market made Latin: the one
// folding behind every reader of typed numbers, codes, phones and searches.
#include <QChar>
#include <QString>
#include <QStringView>

namespace mer {

enum class DigitSet {
    // U+0660 to U+0669 only; Persian digits stay as they are (a typed fault
    // code in Persian digits is no code).
    arabicIndic,
    // Arabic-Indic and Persian (U+06F0 to U+06F9) digits.
    arabicIndicAndPersian,
    // Both digit sets, the Arabic decimal separator U+066B made "." and the
    // Arabic thousands separator U+066C made ",".
    withSeparators,
};

// The character made Latin when `set` holds it; any other character as it is.
QChar latinDigit(QChar c, DigitSet set);

// The text with every character of `set` made Latin; every other character,
// including those outside the basic plane, kept.
QString latinDigits(QStringView text, DigitSet set = DigitSet::arabicIndicAndPersian);

}  // namespace mer
