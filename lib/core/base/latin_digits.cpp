/*
 * Folds digits and, on request, separators to Latin one UTF-16 unit at a time, so the result keeps
 * the length and positions of the input.
 */
#include "lib/core/base/latin_digits.h"

namespace mer {

QChar latinDigit(QChar c, DigitSet set) {
    const char16_t u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669) return QChar(char16_t(u'0' + (u - 0x0660)));
    // Each set extends the one before it, so a narrower set leaves here before the wider ranges
    // are tested.
    if (set == DigitSet::arabicIndic) return c;
    if (u >= 0x06F0 && u <= 0x06F9) return QChar(char16_t(u'0' + (u - 0x06F0)));
    if (set == DigitSet::arabicIndicAndPersian) return c;
    if (u == 0x066B) return QChar(u'.');
    if (u == 0x066C) return QChar(u',');
    return c;
}

QString latinDigits(QStringView text, DigitSet set) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (QChar c : text) *to++ = latinDigit(c, set);
    return out;
}

}  // namespace mer
