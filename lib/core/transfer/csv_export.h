#pragma once
// The car log as one comma-separated text for a spreadsheet: every expense,
// service record, fitted part, fine and work day of a vehicle under one
// heading row, oldest date first. The export only reads.
//
// The caller maps its records to the small input records below (only the
// fields the export uses), so this file depends on no store.
#include "lib/core/base/num.h"
#include "runtime/instant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace mer {

struct CsvExpense {
    QString spentOn;
    QString category;
    Num amount;
    QString currency;
    std::optional<qint64> odometerKm;
    std::optional<Num> liters;
    std::optional<Num> kwh;
    std::optional<QString> station;
    std::optional<QString> note;
    bool simulated = false;
};

struct CsvServiceRecord {
    QString performedOn;
    QString category;
    QString title;
    std::optional<Num> totalAmount;
    std::optional<QString> currency;
    std::optional<qint64> odometerKm;
    std::optional<QString> notes;
    bool simulated = false;
    bool deleted = false;  // deleted and waiting to be synced away
};

struct CsvPart {
    QString fittedOn;
    QString category;  // "other" when none of the known ones
    std::optional<QString> name;
    std::optional<QString> brand;
    std::optional<QString> shop;
    std::optional<QString> note;
    std::optional<Num> price;
    std::optional<QString> currency;
    std::optional<qint64> fittedKm;
};

struct CsvFine {
    rt::Instant from;  // written as its local day
    QString what;      // the stored code ("speed", "wrong_way", ...)
    Num amount;
    std::optional<Num> paidAmount;
    QString currency;
    std::optional<QString> place;
    std::optional<QString> note;
};

struct CsvWorkDay {
    QString day;
    std::optional<QString> app;
    Num income;
    QString currency;
    std::optional<qint64> endKm;
    std::optional<QString> note;
};

struct CarLogForCsv {
    std::vector<CsvExpense> expenses;
    std::vector<CsvServiceRecord> records;
    std::vector<CsvPart> parts;
    std::vector<CsvFine> fines;
    std::vector<CsvWorkDay> workDays;
};

// A cell: nothing, a text or a number (whole numbers print without a point,
// reals always with one: 12.0).
using CsvValue = std::variant<std::monostate, QString, Num>;

// One cell of the export: line breaks become one blank, a text starting with
// "=", "+", "-", "@" or a tab gets an apostrophe in front (numbers never do),
// and a cell with a double quote or a comma is quoted.
QString carLogCsvCell(const CsvValue& value);

using CsvLabel = std::function<QString(const QString& code)>;

// The whole file: U+FEFF, the heading line, one line per row sorted by date
// text, each line ending in CR LF. `kindWord` is given "expense",
// "service", "part", "fine" or "work".
QString exportCsv(const CarLogForCsv& log, const QStringList& headings, const CsvLabel& kindWord,
                  const CsvLabel& expenseCategory, const CsvLabel& partCategory);

}  // namespace mer
