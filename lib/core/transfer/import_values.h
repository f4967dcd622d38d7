#pragma once
// Readers for the free-form cells of a foreign spreadsheet: digits in Arabic
// script, amounts in any of the usual decimal and thousands conventions, dates
// in day-first, month-first or year-first order, and an expense category
// guessed from words in five languages. They never fail: what they cannot
// read is absent (or the category "other").
#include "runtime/time.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace mer {

// Arabic-Indic and Persian digits become "0"-"9", the Arabic decimal
// separator ".", the Arabic thousands separator ","; the length stays.
QString importLatin(QStringView text);

// "1,234.56", "1.234,56", "12,5", "IQD 25,000" ...; none when no digit or the
// text does not read as a plain decimal number ("5-3").
std::optional<double> importNumber(QStringView text);

// A calendar day from a cell such as "05/03/2024", "2024-03-05 10:30" or
// "5.3.24". A four-digit first group is the year; otherwise `pattern` (when
// given and not empty: month-first when its first "m" comes before its first
// "d") or else `dayFirst` decides the order. Years 1980 to 2100 only.
std::optional<rt::LocalDate> importDate(QStringView text, bool dayFirst = true,
                                        const std::optional<QString>& pattern = std::nullopt);

// "insurance", "registration", "wash", "tires", "parking", "fine",
// "accessories", "charging" or "other" from words found in the text.
QString importCategory(QStringView text);

}  // namespace mer
