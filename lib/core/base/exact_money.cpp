/*
 * Does decimal arithmetic on integers: a number is its digits as `units` and a count of decimals,
 * so sums of money pick up no binary fractions. A double comes in through its decimal text, which
 * parse turns into units, and goes out through text again. Results are trimmed, which leaves the
 * most room for scaling two numbers to the same decimals. A step that overflows gives an absent
 * result, and exactAdd, exactSub and ExactSum then turn to plain double arithmetic.
 */
#include "lib/core/base/exact_money.h"

#include "lib/core/base/typed_number.h"

#include "runtime/numbers.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace mer {
namespace exact_money_impl {

// 10^18 is the highest power of ten a qint64 holds, so tenTo is right for 0 to 18 only.
constexpr int kMaxPlaces = 18;

qint64 tenTo(int n) {
    qint64 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Drops trailing zero decimals: 2.50 -> 2.5, 3.0 -> 3.
Decimal trimmed(Decimal d) {
    // Zero loses all its decimals here, so 0.00 and 0 end in one form.
    while (d.places > 0 && d.units % 10 == 0) {
        d.units /= 10;
        --d.places;
    }
    return d;
}

// `d` written with `places` decimals (places >= d.places); none on overflow.
std::optional<qint64> unitsAt(const Decimal& d, int places) {
    qint64 out = d.units;
    for (int i = d.places; i < places; ++i)
        if (__builtin_mul_overflow(out, qint64(10), &out)) return std::nullopt;
    return out;
}

}  // namespace exact_money_impl

using namespace exact_money_impl;

std::optional<Decimal> Decimal::parse(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool minus = false;
    if (i < n && text[i] == u'-') {
        minus = true;
        ++i;
    }
    Decimal d;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9') return std::nullopt;
        digits = true;
        if (point) {
            if (d.places == kMaxPlaces) return std::nullopt;
            ++d.places;
        }
        // "12.5" takes the units through 1, 12 and 125, with one place counted.
        if (__builtin_mul_overflow(d.units, qint64(10), &d.units) ||
            __builtin_add_overflow(d.units, qint64(c.unicode() - u'0'), &d.units))
            return std::nullopt;
    }
    if (!digits) return std::nullopt;
    if (minus) d.units = -d.units;
    return trimmed(d);
}

std::optional<Decimal> Decimal::of(double value) {
    const QString text = rt::formatReal(value);
    if (text.contains(u'e') || text.contains(u'N') || text.contains(u'I')) return std::nullopt;
    return parse(text);
}

std::optional<Decimal> Decimal::plus(const Decimal& other) const {
    const int places = std::max(this->places, other.places);
    // Both are brought to the larger count of decimals: 2.5 + 0.25 becomes 250 + 25 at two places,
    // so 2.75.
    const auto a = unitsAt(*this, places), b = unitsAt(other, places);
    if (!a || !b) return std::nullopt;
    Decimal d{0, places};
    if (__builtin_add_overflow(*a, *b, &d.units)) return std::nullopt;
    return trimmed(d);
}

std::optional<Decimal> Decimal::minus(const Decimal& other) const {
    // The lowest qint64 has no positive counterpart, so negating it below would overflow.
    if (other.units == std::numeric_limits<qint64>::min()) return std::nullopt;
    return plus(Decimal{-other.units, other.places});
}

std::optional<Decimal> Decimal::times(const Decimal& other) const {
    Decimal d{0, places + other.places};
    if (__builtin_mul_overflow(units, other.units, &d.units)) return std::nullopt;
    // Trimmed before the limit is tested, so that trailing zeros never cause a rounding.
    d = trimmed(d);
    if (d.places > kMaxPlaces) d = d.rounded(kMaxPlaces);
    return d;
}

Decimal Decimal::rounded(int keep) const {
    if (keep < 0) keep = 0;
    if (places <= keep) return *this;
    const qint64 div = tenTo(places - keep);
    qint64 q = units / div;
    const qint64 r = units % div;
    // The division cuts toward zero. 2.345 kept to 2 gives q 234 and r 5, and 10 >= 10 moves q to
    // 235. The sign is taken from units because q may be 0: -0.5 kept to 0 becomes -1.
    if (std::llabs(r) * 2 >= div) q += units < 0 ? -1 : 1;
    return trimmed(Decimal{q, keep});
}

double Decimal::toDouble() const { return rt::parseReal(QStringView(text())).value_or(0); }

QString Decimal::text() const {
    const Decimal d = trimmed(*this);
    // Negated as unsigned, which is defined even for the lowest qint64.
    QString digits = QString::number(d.units < 0 ? -static_cast<quint64>(d.units) : static_cast<quint64>(d.units));
    if (d.places > 0) {
        // Leaves at least one digit before the point: 5 at three places becomes "0005", then
        // "0.005".
        if (digits.size() <= d.places) digits = QString(d.places - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - d.places, u'.');
    }
    return d.units < 0 ? u'-' + digits : digits;
}

bool operator==(const Decimal& a, const Decimal& b) {
    const Decimal x = trimmed(a), y = trimmed(b);
    return x.units == y.units && x.places == y.places;
}

double exactAdd(double a, double b) {
    const auto x = Decimal::of(a), y = Decimal::of(b);
    if (x && y)
        if (const auto s = x->plus(*y)) return s->toDouble();
    return a + b;
}

double exactSub(double a, double b) {
    const auto x = Decimal::of(a), y = Decimal::of(b);
    if (x && y)
        if (const auto s = x->minus(*y)) return s->toDouble();
    return a - b;
}

void ExactSum::add(double amount) {
    // Kept from the first amount on, so that value() has a complete sum to give if the decimal one
    // fails later.
    binary_ += amount;
    if (!exact_) return;
    const std::optional<Decimal> d = Decimal::of(amount);
    const std::optional<Decimal> sum = d ? sum_.plus(*d) : std::nullopt;
    // Once an amount is left out of sum_ it stays incomplete, so exact_ never returns to true.
    if (sum) sum_ = *sum;
    else exact_ = false;
}

double ExactSum::value() const { return exact_ ? sum_.toDouble() : binary_; }

void addToCurrency(std::vector<CurrencySum>& totals, const QString& currency, double amount) {
    for (CurrencySum& t : totals)
        if (t.currency == currency) {
            t.amount = exactAdd(t.amount, amount);
            return;
        }
    totals.push_back({currency, exactAdd(0, amount)});
}

std::optional<QString> tillAmountOf(const QString& typed) {
    const std::optional<QString> plain = typedAmountText(typed);
    if (!plain) return std::nullopt;
    const auto d = Decimal::parse(*plain);
    if (!d || d->units <= 0) return std::nullopt;
    return plain;
}

}  // namespace mer
