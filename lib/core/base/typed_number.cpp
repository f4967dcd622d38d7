/*
 * Turns typed amounts into numbers, refusing a text whose separators could be read two ways rather
 * than guessing. typedAmountText() does the checking: it folds the text to Latin, tests the
 * commas, then the points under the current typing language, and leaves plain digits with at most
 * one point. The amount, whole number and year readers build on that result, each adding its own
 * limits. The typing language is one process-wide flag, so the same text can be accepted before a
 * language change and refused after it.
 */
#include "lib/core/base/typed_number.h"

#include "lib/core/base/latin_digits.h"

#include <QLocale>
#include <atomic>
#include <cmath>

namespace mer {


QString typedLatin(QStringView typed) { return latinDigits(typed.trimmed(), DigitSet::withSeparators); }

namespace {
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// Read from any thread; written when the program's language changes.
std::atomic<bool> pointGroups{false};
}  // namespace

bool groupsThousandsWithPoint(QStringView lang) { return lang == u"es"; }

bool pointCanMarkThousands(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'.' || i == 0 || !isDigit(text[i - 1])) continue;
        // The digits before the point: a lone "0" groups nothing.
        qsizetype start = i;
        while (start > 0 && isDigit(text[start - 1])) --start;
        // "0.125" can only be a decimal, whereas "10.125" could also mean ten thousand and so goes
        // on to the digit count.
        if (i - start == 1 && text[start] == u'0') continue;
        qsizetype digits = 0;
        while (i + 1 + digits < text.size() && isDigit(text[i + 1 + digits])) ++digits;
        const qsizetype after = i + 1 + digits;
        // Exactly three digits make a group: "1.234" and "1.234,50" count, "1.23" and "1.2345" do
        // not.
        if (digits == 3 && (after == text.size() || text[after] == u',' || text[after] == u'.')) return true;
    }
    return false;
}

// Relaxed order is enough because the flag stands alone: no other data is published along with it.
void setTypingLanguage(QStringView lang) { pointGroups.store(groupsThousandsWithPoint(lang), std::memory_order_relaxed); }

bool typingGroupsWithPoint() { return pointGroups.load(std::memory_order_relaxed); }

bool commasAreThousands(QStringView text) {
    // Each comma stands after a digit and before exactly three digits, which
    // end the number, meet the next comma or meet the decimal point.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u',') continue;
        if (i == 0 || !isDigit(text[i - 1])) return false;
        qsizetype digits = 0;
        while (i + 1 + digits < text.size() && isDigit(text[i + 1 + digits])) ++digits;
        // This refuses "12,50", where the comma is meant as a decimal mark; dropping it would read
        // 1250.
        if (digits != 3) return false;
        const qsizetype after = i + 4;
        if (after < text.size() && text[after] != u',' && text[after] != u'.') return false;
    }
    // The loop accepts "1.234,567", since its comma is followed by three digits; a comma after the
    // first point is ruled out here.
    const qsizetype point = text.indexOf(u'.');
    return point < 0 || !text.mid(point).contains(u',');
}

std::optional<QString> typedAmountText(QStringView typed) {
    const QString latin = typedLatin(typed);
    if (!commasAreThousands(latin)) return std::nullopt;
    // Where points group thousands, "1.234" could be 1234 or 1.234, so it is refused; "1.5" still
    // passes.
    if (typingGroupsWithPoint() && pointCanMarkThousands(latin)) return std::nullopt;
    QString whole, fraction;
    bool point = false;
    for (const QChar c : latin) {
        if (c == u',') continue;
        if (c == u'.') {
            if (point) return std::nullopt;
            point = true;
        } else if (isDigit(c)) {
            (point ? fraction : whole).append(c);
        } else {
            // Signs, inner spaces and exponents end here too, so an accepted amount is never
            // negative.
            return std::nullopt;
        }
    }
    // A point stands between digits: ".5" and "5." are no amounts.
    if (whole.isEmpty() || (point && fraction.isEmpty())) return std::nullopt;
    return point ? whole + u'.' + fraction : whole;
}

std::optional<double> readTypedAmount(QStringView typed) {
    const std::optional<QString> plain = typedAmountText(typed);
    if (!plain) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(*plain, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<qint64> readTypedWhole(QStringView typed) {
    const std::optional<QString> plain = typedAmountText(typed);
    // Any fraction is refused, even a zero one: "5.0" is absent, while "1,200" gives 1200.
    if (!plain || plain->contains(u'.')) return std::nullopt;
    bool ok = false;
    // Digits beyond the qint64 range clear ok, so the result is absent rather than wrapped.
    const qint64 v = plain->toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<qint64> readTypedYear(QStringView typed) {
    const std::optional<qint64> year = readTypedWhole(typed);
    if (!year || *year < 1000 || *year > 9999) return std::nullopt;
    return year;
}

}  // namespace mer
