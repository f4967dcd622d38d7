#pragma once
// The stock file as it leaves and enters the desk: cells a spreadsheet would
// run as a formula are written as text, and an import's answer names each row
// the desk refused by its line.
#include "runtime/json.h"

#include <QString>
#include <vector>

namespace mer {

// `csv` with every cell that starts with "=", "+", "-", "@", a tab or a
// carriage return (and is not a plain number such as -5 or +2.5) turned into
// text by a leading apostrophe, quoted again where needed. Everything else,
// separators and line ends included, stays byte for byte.
QString spreadsheetSafeCsv(const QString& csv);

struct ImportRefusal {
    qint64 line = 0;
    QString why;
};

struct StockImport {
    qint64 imported = 0;
    std::vector<ImportRefusal> refused;  // in the order given

    // "imported" (whole number, 0 when missing); "refused": objects with a
    // whole "line" above 0 and a text "why" (others are skipped).
    static StockImport of(const rt::Json& json);
};

}  // namespace mer
