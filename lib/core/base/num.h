#pragma once
// A number as a JSON document carries it: a whole number or a real. Records
// keep the kind they read so that what they write back, and what screens
// print, matches what the service sent (100 stays "100", 2.0 stays "2.0").
#include "runtime/json.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace mer {

class Num {
public:
    constexpr Num() = default;  // the whole number 0
    constexpr Num(int whole) : whole_(whole) {}
    constexpr Num(qint64 whole) : whole_(whole) {}
    constexpr Num(double real) : real_(real), isWhole_(false) {}

    // A JSON number as itself; a text that spells a number (see jNumber) as
    // that number; anything else is absent. A whole number beyond the 64-bit
    // signed range becomes a real.
    static std::optional<Num> read(const rt::Json& v);
    // Only a value that is already a JSON number (integer or real).
    static std::optional<Num> readNumberOnly(const rt::Json& v);

    constexpr bool isWhole() const { return isWhole_; }
    constexpr double toDouble() const { return isWhole_ ? double(whole_) : real_; }
    // The whole number, or the real cut toward zero (saturating; NaN gives 0).
    qint64 toWhole() const;

    // A JSON integer or real.
    rt::Json toJson() const;
    // "12", "12.5", "2.0" (the program's number texts, see rt::formatReal).
    QString toString() const;

    // Whole plus whole stays whole (a sum beyond the 64-bit range becomes a
    // real); any real makes the sum real.
    Num operator+(const Num& o) const;
    Num& operator+=(const Num& o) { return *this = *this + o; }

    // Equal in kind and value (so 2 and 2.0 differ, as their JSON does).
    constexpr bool operator==(const Num& o) const {
        return isWhole_ == o.isWhole_ && (isWhole_ ? whole_ == o.whole_ : real_ == o.real_);
    }

private:
    qint64 whole_ = 0;
    double real_ = 0;
    bool isWhole_ = true;
};

// An absent number as JSON null.
rt::Json numOrNull(const std::optional<Num>& n);

}  // namespace mer
