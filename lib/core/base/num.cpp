/*
 * Moves numbers between JSON, arithmetic and text while keeping whole numbers and reals apart.
 * read() also accepts number texts, which jNumber turns into a JSON number first, so both readers
 * settle the kind in readNumberOnly().
 */
#include "lib/core/base/num.h"

#include <cmath>

#include "lib/core/base/json_read.h"
#include "runtime/numbers.h"

#include <limits>

namespace mer {

std::optional<Num> Num::readNumberOnly(const rt::Json& v) {
    switch (v.type()) {
    case rt::Json::value_t::number_integer: return Num(qint64(v.get<rt::Json::number_integer_t>()));
    case rt::Json::value_t::number_unsigned: {
        const auto u = v.get<rt::Json::number_unsigned_t>();
        // Casting a larger value to qint64 would turn it negative; as a real it keeps its size but
        // may lose its last digits.
        if (u > quint64(std::numeric_limits<qint64>::max())) return Num(double(u));
        return Num(qint64(u));
    }
    case rt::Json::value_t::number_float: return Num(v.get<double>());
    default: return std::nullopt;
    }
}

std::optional<Num> Num::read(const rt::Json& v) {
    if (v.is_number()) return readNumberOnly(v);
    if (auto n = jNumber(v)) return readNumberOnly(*n);
    return std::nullopt;
}

qint64 Num::toWhole() const {
    if (isWhole_) return whole_;
    return rt::truncToInt(real_).value_or(0);
}

rt::Json Num::toJson() const {
    if (isWhole_) return rt::Json(whole_);
    // JSON has no form for NaN or the infinities (a text "NaN" reads as a
    // number): write them as null so the rest of the record still saves.
    if (!std::isfinite(real_)) return rt::Json();
    return rt::Json(real_);
}

QString Num::toString() const { return isWhole_ ? rt::formatInt(whole_) : rt::formatReal(real_); }

Num Num::operator+(const Num& o) const {
    if (isWhole_ && o.isWhole_) {
        qint64 sum = 0;
        // The builtin reports overflow instead of wrapping: 9223372036854775807 + 1 falls through
        // to the real sum, about 9.22e18.
        if (!__builtin_add_overflow(whole_, o.whole_, &sum)) return Num(sum);
    }
    return Num(toDouble() + o.toDouble());
}

rt::Json numOrNull(const std::optional<Num>& n) { return n ? n->toJson() : rt::Json(); }

}  // namespace mer
