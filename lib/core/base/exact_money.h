#pragma once
// Money the program works out itself (a purchase's lines, an offline till's
// figures, a shift's pocket, totals per currency) is summed as decimals,
// never as binary fractions: 0.1 + 0.2 gives 0.3.
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace mer {

// A decimal number: `units` × 10^-`places`, `places` from 0 to 18.
struct Decimal {
    qint64 units = 0;
    int places = 0;

    // Plain ASCII decimal text: an optional "-", digits, optionally a point
    // and digits ("12", "-0.25", "3."); none for anything else or when it
    // does not fit.
    static std::optional<Decimal> parse(QStringView text);
    // The shortest decimal that reads back as `value` (0.1 is 0.1); none for
    // values that have no plain decimal form here (NaN, infinities, huge).
    static std::optional<Decimal> of(double value);

    // Exact results; none when they do not fit.
    std::optional<Decimal> plus(const Decimal& other) const;
    std::optional<Decimal> minus(const Decimal& other) const;
    std::optional<Decimal> times(const Decimal& other) const;
    // Rounded to `keep` decimals, halves away from zero.
    Decimal rounded(int keep) const;

    // The nearest double to the exact value.
    double toDouble() const;
    // Plain text without trailing zeros ("2.5", "3", "-0.125").
    QString text() const;
    bool isZero() const { return units == 0; }
    bool negative() const { return units < 0; }
    friend bool operator==(const Decimal& a, const Decimal& b);
};

// a + b and a − b worked out as decimals, as double; falls back to the binary
// sum only where no decimal form fits (NaN, infinities, beyond 18 digits).
double exactAdd(double a, double b);
double exactSub(double a, double b);

// A running sum of amounts kept as a decimal, each amount read as the
// shortest decimal of its double; in binary fractions only once the sum no
// longer fits a decimal (NaN, infinities, beyond 18 digits).
class ExactSum {
public:
    void add(double amount);
    double value() const;

private:
    Decimal sum_;
    double binary_ = 0;
    bool exact_ = true;
};

// An amount in one currency.
struct CurrencySum {
    QString currency;
    double amount = 0;
};

// Adds `amount` into the running total of `currency` (a new entry at the end
// for a currency not seen yet); totals of different currencies never mix.
void addToCurrency(std::vector<CurrencySum>& totals, const QString& currency, double amount);

// A till amount as typed, read by the program's one amount rule
// (lib/core/base/typed_number.h) and above zero: its plain text ("12.5",
// "1250"), as the till sends it; none otherwise ("12,5", "0", "-5").
std::optional<QString> tillAmountOf(const QString& typed);

}  // namespace mer
