/*
 * Checks how a car's log becomes a CSV table and that the importer can read it back. The headings
 * and three functions that turn codes into words are passed to exportCsv, so the small English
 * versions here stand in for the program's translations. Cells are tested alone first, then whole
 * rows with their filters and sorting. The last test sends the text as bytes through importText,
 * readImport and newRows, which ties the two directions together: a change to a heading or a
 * number format on one side can break it.
 */
#include "lib/core/transfer/csv_export.h"
#include "lib/core/transfer/csv_import.h"

#include "runtime/time.h"

#include <QHash>
#include <gtest/gtest.h>

namespace mer {
namespace {

// Nine headings in the order of the columns; the expected rows below count their commas by it.
const QStringList kHeads =
    QString("Date|Kind|Category|Amount|Currency|Odometer km|Litres or kWh|Place|Note").split(u'|');

// A code without an entry comes back unchanged, which is why "wrong_way" appears as it is in the
// fine's row.
QString word(const QString& code) {
    static const QHash<QString, QString> words = {
        {"expense", "Cost"}, {"service", "Service"}, {"part", "Part"}, {"fine", "Fine"}, {"work", "Work income"}};
    return words.value(code, code);
}
QString capital(const QString& code) { return code.isEmpty() ? code : code.left(1).toUpper() + code.mid(1); }

QString exportOf(const CarLogForCsv& log) { return exportCsv(log, kHeads, word, capital, capital); }

QStringList lines(const QString& csv) {
    // The first character is the byte order mark. The text ends in CR LF, so splitting leaves one
    // empty piece at the end, which is checked and removed.
    QStringList out = csv.mid(1).split(QStringLiteral("\r\n"));
    EXPECT_EQ(out.takeLast(), QString());  // a final CR LF
    return out;
}

TEST(CarLogCsvCell, QuotingAndFormulaPrefix) {
    // Texts that begin like a formula get an apostrophe, because spreadsheet programs would
    // otherwise calculate them. Leading blanks and line breaks do not hide such a beginning, but
    // in " a=1" the sign comes later and nothing is added. Real numbers stay bare even when
    // negative, and 12.0 keeps its decimal.
    const struct {
        CsvValue in;
        const char* want;
    } cases[] = {
        {std::monostate{}, ""},
        {QString("=SUM(A1)"), "'=SUM(A1)"},
        {QString("a,b"), "\"a,b\""},
        {QString("say \"x\", ok"), "\"say \"\"x\"\", ok\""},
        {QString("a\r\n\r\nb\nc"), "a b c"},
        {QString("-tyre"), "'-tyre"},
        {QString("-5"), "'-5"},  // a text, however it reads
        {QString("@x"), "'@x"},
        {QString("+1"), "'+1"},
        {QString("\tx"), "'\tx"},
        {QString("\r=1"), "' =1"},  // judged as written: the line break became a blank
        {QString("\n\n=HYPERLINK(1)"), "' =HYPERLINK(1)"},
        {QString("  +1"), "'  +1"},
        {QString(" a=1"), " a=1"},
        {QString("a;b\tc"), "a;b\tc"},
        {Num(-5), "-5"},
        {Num(25000), "25000"},
        {Num(12.0), "12.0"},
        {Num(12.5), "12.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(carLogCsvCell(c.in), QString(c.want)) << c.want;
}

TEST(ExportCsv, EmptyLogIsMarkHeadingAndLineEnd) {
    EXPECT_EQ(exportOf({}), QString(QChar(0xFEFF)) + kHeads.join(u',') + "\r\n");
    // U+FEFF becomes these three bytes in UTF-8, by which spreadsheet programs recognise the
    // encoding.
    EXPECT_EQ(exportOf({}).toUtf8().left(3), QByteArray("\xEF\xBB\xBF"));
}

TEST(ExportCsv, RowsFiltersAndSort) {
    CarLogForCsv log;
    // Litres and kWh share a column: with both present the litres are written, 40.0 here, and the
    // second entry shows its 12.0 kWh. The simulated entry must not appear.
    log.expenses = {
        {.spentOn = "2024-01-09", .category = "fuel", .amount = Num(25000), .currency = "IQD", .odometerKm = 1200,
         .liters = Num(40.0), .kwh = Num(12.0), .station = QString("Shell"), .note = QString("a\nb")},
        {.spentOn = "2024-01-10", .category = "charging", .amount = Num(12.0), .currency = "IQD", .kwh = Num(12.0)},
        {.spentOn = "2024-01-11", .category = "wash", .amount = Num(3000), .currency = "IQD"},
        {.spentOn = "2024-01-01", .category = "wash", .amount = Num(1), .currency = "IQD", .simulated = true},
    };
    // The empty title still leaves "Oil — " with its dash. The simulated and the deleted record
    // are both left out.
    log.records = {
        {.performedOn = "2024-02-01", .category = "oil", .title = "", .totalAmount = Num(30000), .currency = QString("IQD"),
         .odometerKm = 1500, .notes = QString("=SUM(A1)")},
        {.performedOn = "2024-02-02", .category = "oil", .title = "x", .simulated = true},
        {.performedOn = "2024-02-03", .category = "oil", .title = "y", .deleted = true},
    };
    // A part without a name is called by its category. A brand that is set but empty still brings
    // the dash, giving "Brakes — ".
    log.parts = {
        {.fittedOn = "2024-03-01", .category = "other", .name = QString("Mat")},
        {.fittedOn = "2024-03-02", .category = "other", .name = QString("Mat"), .brand = QString("X"),
         .shop = QString("Shop, Erbil")},
        {.fittedOn = "2024-03-03", .category = "brakes", .brand = QString(""), .price = Num(-5)},
    };
    // The amount actually paid, 45000, is written instead of the 50000 asked. The day is the local
    // one, so 23:30 stays on 30 December, and sorting by day puts the fine before the expenses.
    log.fines = {
        {.from = rt::localTime(2023, 12, 30, 23, 30), .what = "wrong_way", .amount = Num(50000),
         .paidAmount = Num(45000), .currency = "IQD", .place = QString("Erbil")},
    };
    log.workDays = {{.day = "2024-04-01", .app = QString("Careem"), .income = Num(60000), .currency = "IQD",
                     .endKm = 2000, .note = QString("-tyre")}};
    const QStringList got = lines(exportOf(log));
    const QStringList want = {
        kHeads.join(u','),
        "2023-12-30,Fine,wrong_way,45000,IQD,,,Erbil,",
        "2024-01-09,Cost,Fuel,25000,IQD,1200,40.0,Shell,a b",
        "2024-01-10,Cost,Charging,12.0,IQD,,12.0,,",
        "2024-01-11,Cost,Wash,3000,IQD,,,,",
        QString::fromUtf16(u"2024-02-01,Service,Oil — ,30000,IQD,1500,,,'=SUM(A1)"),
        "2024-03-01,Part,Mat,,,,,,",
        QString::fromUtf16(u"2024-03-02,Part,Mat — X,,,,,\"Shop, Erbil\","),
        QString::fromUtf16(u"2024-03-03,Part,Brakes — ,-5,,,,,"),
        "2024-04-01,Work income,Careem,60000,IQD,2000,,,'-tyre",
    };
    EXPECT_EQ(got, want);
}

TEST(ExportCsv, RoundTripGivesTheSameEntriesAndNoDuplicates) {
    CarLogForCsv log;
    log.expenses = {
        {.spentOn = "2024-01-09", .category = "fuel", .amount = Num(25000), .currency = "IQD", .odometerKm = 1200,
         .liters = Num(40.5), .station = QString("Shell"), .note = QString("full, \"premium\"")},
        {.spentOn = "2024-02-10", .category = "insurance", .amount = Num(150000.5), .currency = "IQD",
         .note = QString("yearly")},
        {.spentOn = "2024-02-11", .category = "parking", .amount = Num(1000), .currency = "IQD", .odometerKm = 1300,
         .note = QString("=1+1")},
    };
    const QString csv = exportOf(log);
    const auto text = importText(csv.toUtf8());
    ASSERT_TRUE(text);
    // The given day lies after all the entries, since the importer skips rows dated in the future.
    const auto p = readImport(*text, rt::localTime(2024, 3, 1));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->skipped, 0);
    ASSERT_EQ(p->rows.size(), 3u);
    std::vector<KnownExpense> known;
    for (size_t i = 0; i < log.expenses.size(); ++i) {
        const CsvExpense& e = log.expenses[i];
        // Pairing by index works because the entries are already in date order, which is the order
        // the export writes; the size check above keeps the index in range.
        const ImportRow& r = p->rows[i];
        EXPECT_EQ(r.day, e.spentOn);
        EXPECT_EQ(r.category, e.category);
        EXPECT_EQ(r.amount, e.amount.toDouble());
        EXPECT_EQ(r.odometerKm, e.odometerKm);
        EXPECT_EQ(r.liters.has_value(), e.liters.has_value());
        if (e.liters) {
            EXPECT_EQ(r.liters, e.liters->toDouble());
        }
        // The originals serve as what is already stored, so importing one's own export must leave
        // nothing new.
        known.push_back({e.spentOn, e.category, e.amount.toDouble(),
                         e.liters ? std::optional<double>(e.liters->toDouble()) : std::nullopt});
    }
    EXPECT_EQ(p->rows[0].note, QString("full, \"premium\""));
    EXPECT_EQ(p->rows[0].station, QString("Shell"));
    EXPECT_EQ(p->rows[2].note, QString("'=1+1"));  // the guard stays as written
    EXPECT_TRUE(newRows(p->rows, known).empty());
}

}  // namespace
}  // namespace mer
