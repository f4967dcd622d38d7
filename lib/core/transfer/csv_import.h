#pragma once
// Reading a picked file into a preview of expense rows for one car: the CSV
// export of a fuel-log application (its "## Log" / "## Costs" sections) or
// any table with a heading row (this program's own export, other car-log
// exports, sheets saved from a spreadsheet), found by heading words in five
// languages. Nothing is stored here.
#include "runtime/instant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace mer {

// Files above this size are not read.
inline constexpr qint64 kImportMaxBytes = 4'194'304;
// At most this many rows reach a preview.
inline constexpr int kImportMaxRows = 3000;

// One expense to be created.
struct ImportRow {
    QString day;       // YYYY-MM-DD
    QString category;  // "fuel" or an expense category code
    double amount = 0;  // never negative
    std::optional<qint64> odometerKm;
    std::optional<double> liters;  // at most one decimal
    std::optional<bool> fullTank;
    std::optional<QString> note;
    std::optional<QString> station;

    bool operator==(const ImportRow&) const = default;
};

struct ImportPreview {
    std::vector<ImportRow> rows;  // file order, at most kImportMaxRows
    int skipped = 0;              // looked like data but could not be read
    bool miles = false;           // odometer values converted from miles
    bool gallons = false;         // volumes converted from gallons
};

// What the duplicate check needs of an expense already in the car's log.
struct KnownExpense {
    QString spentOn;
    QString category;
    double amount = 0;
    std::optional<double> liters;
};

// The file's text: UTF-16 after an FF FE or FE FF mark, else UTF-8 (bad
// sequences become U+FFFD); none when the file is above kImportMaxBytes.
std::optional<QString> importText(const QByteArray& bytes);

// Rows of trimmed cells; the separator (comma, semicolon or tab) is sniffed
// from the first line with content; rows with only empty cells are dropped.
std::vector<QStringList> parseCsv(const QString& text);

// The rows parseCsv gives, handed to `take` in file order at most
// `chunkRows` at a time (the vector is reused: move out what is kept), so a
// large file is never held as rows all at once.
void readCsv(QStringView text, std::size_t chunkRows, const std::function<void(std::vector<QStringList>& rows)>& take);

// The preview, or none when nothing could be understood. `now` refuses rows
// dated more than a day ahead. The rows are read one at a time, their cells
// seen in place: the memory taken beyond the text stays small whatever the
// file's size.
std::optional<ImportPreview> readImport(const QString& text, rt::Instant now);

// Amounts above 0 and below 250 taken as thousands of dinars.
std::vector<ImportRow> dinarAmounts(std::vector<ImportRow> rows);

// The rows that are neither in the log already nor repeat an earlier row.
std::vector<ImportRow> newRows(const std::vector<ImportRow>& rows,
                               const std::vector<KnownExpense>& existing);

}  // namespace mer
