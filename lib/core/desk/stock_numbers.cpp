#include "lib/core/desk/stock_numbers.h"

#include "runtime/numbers.h"

#include <cmath>

namespace mer {
namespace stock_numbers_impl {

std::optional<QString> numberText(const QString& text) {
    const QString t = text.trimmed();
    QString plain;
    plain.reserve(t.size());
    for (const QChar ch : t) {
        const char16_t c = ch.unicode();
        if (c >= 0x0660 && c <= 0x0669)
            plain.append(QChar(u'0' + (c - 0x0660)));
        else if (c >= 0x06F0 && c <= 0x06F9)
            plain.append(QChar(u'0' + (c - 0x06F0)));
        else if (c == 0x066B)
            plain.append(u'.');
        else if (c == u',' || c == 0x066C || c == u' ')
            continue;
        else
            plain.append(ch);
    }
    // ^\d{1,12}(\.\d{1,4})?$ with ASCII digits only.
    qsizetype i = 0;
    const qsizetype n = plain.size();
    auto digit = [&](qsizetype k) { return plain[k] >= u'0' && plain[k] <= u'9'; };
    while (i < n && digit(i)) ++i;
    const qsizetype whole = i;
    if (whole < 1 || whole > 12) return std::nullopt;
    if (i < n) {
        if (plain[i] != u'.') return std::nullopt;
        ++i;
        const qsizetype start = i;
        while (i < n && digit(i)) ++i;
        const qsizetype decimals = i - start;
        if (i != n || decimals < 1 || decimals > 4) return std::nullopt;
    }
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

QString stockLatinDigitsOf(const QString& text) {
    QString out = text.trimmed();
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        if (c >= 0x0660 && c <= 0x0669)
            ch = QChar(u'0' + (c - 0x0660));
        else if (c >= 0x06F0 && c <= 0x06F9)
            ch = QChar(u'0' + (c - 0x06F0));
    }
    return out;
}

QString plainNumber(double value) {
    if (!std::isfinite(value)) return rt::formatReal(value);
    const double whole = std::round(value);
    if (whole == value) return rt::formatFixed(value, 0);
    QString s = rt::formatFixed(value, 3);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s;
}

double turnMoney(double amount, const QString& from, const QString& to, double rate) {
    if (from == to || amount == 0) return amount;
    if (from == u"USD") return rt::roundHalfAway(amount * rate / 250.0) * 250.0;
    const double divisor = rate > 0 ? rate : 1.0;
    return rt::roundHalfAway(amount / divisor * 100.0) / 100.0;
}

}  // namespace mer
