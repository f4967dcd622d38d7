#pragma once
// Numbers as the program's texts show them: integers as their digits, reals in
// the shortest form that reads back to the same value with ".0" on whole
// values, rounding half away from zero.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// 12 -> "12", -7 -> "-7".
QString formatInt(qint64 value);

// 1.5 -> "1.5", 2.0 -> "2.0", 0.1 -> "0.1", -0.0 -> "-0.0", 1e21 -> "1e+21",
// 1e-7 -> "1e-7", NaN -> "NaN", infinities -> "Infinity" / "-Infinity".
// Plain decimal notation is used for magnitudes from 1e-6 up to (not
// including) 1e21, exponent notation outside.
QString formatReal(double value);
// The same appended to UTF-8 text (used by the JSON writer).
void appendReal(std::string& out, double value);

// Rounds to a whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
double roundHalfAway(double value);
// roundHalfAway as a 64-bit integer, saturating at the range ends; nullopt
// for NaN.
std::optional<qint64> roundToInt(double value);
// Drops the fraction (12.9 -> 12, -12.9 -> -12), saturating at the range
// ends; nullopt for NaN.
std::optional<qint64> truncToInt(double value);

// The value with `places` digits after the point (0 to 20), rounded half away
// from zero on the exact value of the real (1.25 -> "1.3", 0.125 -> "0.13";
// 2.675, which is held as 2.67499999..., gives "2.67"). A result that rounds
// to zero carries no minus sign. NaN and infinities print as formatReal does.
QString formatFixed(double value, int places);

// Reads a number text: an optional sign, then digits with an optional
// fraction and an optional exponent ("12", "-0.5", ".5", "5.", "1e3",
// "2.5E-3"), or "NaN" or "Infinity" (optionally signed). No white space, no
// hexadecimal. A magnitude beyond the range of a real reads as an infinity.
std::optional<double> parseReal(std::string_view text);
std::optional<double> parseReal(QStringView text);
// Reads an integer text: an optional sign and decimal digits, within the
// 64-bit range ("12.5", "1e3", "" and "0x10" read as nullopt).
std::optional<qint64> parseInt(std::string_view text);
std::optional<qint64> parseInt(QStringView text);
// True when the text is an integer text as parseInt reads it (range aside).
bool looksLikeInt(std::string_view text);
// Reads a hexadecimal text: one or more of 0-9, a-f and A-F and nothing else
// (no sign, no "0x", no white space), within 64 bits ("1A" -> 26, "ff" ->
// 255; "", "+1", "0x1A", " 1" and seventeen significant digits read as
// nullopt). Leading zeros are digits like any other.
std::optional<quint64> parseHex(std::string_view text);
std::optional<quint64> parseHex(QStringView text);

}  // namespace rt
