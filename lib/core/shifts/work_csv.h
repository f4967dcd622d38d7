#pragma once
// The shift spreadsheet: one row per work item, safe to open in a
// spreadsheet program.
#include "lib/core/shifts/shift.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace mer {

// One cell of the shift spreadsheet. A text that starts with "=", "+", "-",
// "@", a tab or a carriage return and does not read as a plain decimal
// number gets an apostrophe in front; a cell with a double quote, a comma or
// a line break is quoted (line breaks stay inside the quotes).
QString workCsvCell(const QString& value);

// True for a plain decimal number text: an optional sign, digits and an
// optional fraction ("-20000", "+5", "12.5"); not "Infinity", "NaN", "0x10"
// or "1e3".
bool readsAsDecimal(QStringView text);

// U+FEFF, the nine headings (day, time, kind, amount, commission, currency,
// pay, app, note), then each shift's items oldest first; lines end in CR LF.
QString workCsv(const std::vector<Shift>& shifts, const QStringList& headings,
                const std::function<QString(const QString& kind)>& kindLabel);

}  // namespace mer
