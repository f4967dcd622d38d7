/*
 * Checks the way from the bytes of a foreign file to expenses ready to be stored. importText
 * decodes the bytes, parseCsv and readCsv cut the text into rows, and readImport finds headings,
 * date order, units and categories and returns a preview with the number of rows it skipped.
 * dinarAmounts and newRows then adjust and filter the rows. Two kinds of files are covered: plain
 * tables with a heading, and fuel logs divided into "##" sections. The tests measure future dates
 * against one fixed moment, so results do not depend on the day they run.
 */
#include "lib/core/transfer/csv_import.h"

#include "runtime/time.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

// Noon on 10 March 2024: rows dated the 11th are still accepted, those of the 12th are not.
const rt::Instant kNow = rt::localTime(2024, 3, 10, 12, 0);

ImportPreview read(const QString& text) {
    auto p = readImport(text, kNow);
    // EXPECT lets the test go on, so the helper returns an empty preview instead of reading an
    // empty optional.
    EXPECT_TRUE(p.has_value()) << text.toStdString();
    return p.value_or(ImportPreview{});
}

TEST(ImportText, RefusesAboveTheLimitAndDecodesUtf16) {
    // The limit itself is allowed; one byte more is refused.
    EXPECT_FALSE(importText(QByteArray(kImportMaxBytes + 1, 'a')).has_value());
    const auto atLimit = importText(QByteArray(kImportMaxBytes, 'a'));
    ASSERT_TRUE(atLimit.has_value());
    EXPECT_EQ(atLimit->size(), kImportMaxBytes);

    const QString want = QString::fromUtf16(u"Date,المبلغ\n");
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (QChar c : want) {
        // The same text in both byte orders, low byte first and high byte first. The Arabic
        // letters matter, because their high byte is not zero and a swap would show.
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    EXPECT_EQ(importText(le), want);
    EXPECT_EQ(importText(be + 'x'), want);  // an odd last byte is dropped
    // Malformed UTF-8 becomes U+FFFD; a UTF-8 mark stays for the parser to drop.
    EXPECT_EQ(importText(QByteArray("\xEF\xBB\xBF" "a\xFF" "b")), QChar(0xFEFF) + QString::fromUtf16(u"a\uFFFDb"));
}

TEST(ParseCsv, SeparatorQuotesAndEmptyLines) {
    using Rows = std::vector<QStringList>;
    // Two semicolons beat one comma, and the comma stays inside its cell.
    EXPECT_EQ(parseCsv("a;b,c;d\n"), (Rows{{"a", "b,c", "d"}}));
    // The "##" line has no say in the separator: the table line has two tabs against one comma, so
    // the section line itself stays a single cell.
    EXPECT_EQ(parseCsv("\n## x,y\na\tb\tc,d\n"), (Rows{{"## x,y"}, {"a", "b", "c,d"}}));
    EXPECT_EQ(parseCsv("a;b,c\n"), (Rows{{"a;b", "c"}}));  // tie: comma first
    EXPECT_EQ(parseCsv(QString(QChar(0xFEFF)) + "a,b\r\n"), (Rows{{"a", "b"}}));
    EXPECT_EQ(parseCsv("\"a \"\"b\"\" c\",d\n"), (Rows{{"a \"b\" c", "d"}}));
    EXPECT_EQ(parseCsv("x\"1,2\"y,z\n"), (Rows{{"x1,2y", "z"}}));  // quote opening mid-cell
    // A line break inside quotes belongs to the cell, while rows of nothing but empty or blank
    // cells disappear.
    EXPECT_EQ(parseCsv("\"line1\nline2\",b\r\n,,\n , \nc,d"), (Rows{{"line1\nline2", "b"}, {"c", "d"}}));
    // A lone CR ends a row too.
    EXPECT_EQ(parseCsv("a,b\rc,d"), (Rows{{"a", "b"}, {"c", "d"}}));
    EXPECT_TRUE(parseCsv("").empty());
}

TEST(ReadImport, SemicolonFileWithDecimalComma) {
    // With semicolons between the cells, "12,5" is one cell and its comma a decimal sign. 05/03 is
    // read day first, as 5 March.
    const ImportPreview p = read("Date;Amount;Note\n05/03/2024;12,5;Oil\n");
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].day, "2024-03-05");
    EXPECT_EQ(p.rows[0].amount, 12.5);
    EXPECT_EQ(p.rows[0].category, "other");
    EXPECT_EQ(p.rows[0].note, QString("Oil"));
    EXPECT_EQ(p.skipped, 0);
}

TEST(ReadImport, MonthFirstWhenAnyDateNeedsIt) {
    // 25 cannot be a month, so the whole file is month first and 03/05 becomes 5 March. Without
    // that row the same text means 3 May.
    const ImportPreview p = read("Date,Amount\n03/05/2023,1\n03/25/2023,2\n");
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].day, "2023-03-05");
    EXPECT_EQ(p.rows[1].day, "2023-03-25");
    EXPECT_EQ(read("Date,Amount\n03/05/2023,1\n").rows[0].day, "2023-05-03");
}

TEST(ReadImport, HeadingColumns) {
    // total, liters and each found by their words
    auto p = read("Date,Total cost,Litres,Price per litre\n01/03/2024,50,,2\n02/03/2024,,10,2\n");
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].amount, 50);
    EXPECT_FALSE(p.rows[0].liters);
    // No total is given, so it is worked out as 10 litres at 2 each. The litres are also what
    // makes this row "fuel".
    EXPECT_EQ(p.rows[1].amount, 20);  // each x litres
    EXPECT_EQ(p.rows[1].liters, 10.0);
    EXPECT_EQ(p.rows[1].category, "fuel");

    // both litre columns score 5: the leftmost (price per litre) is taken as liters
    p = read("Date,Total cost,Price per litre,Litres\n01/03/2024,50,2,10\n");
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].liters, 2.0);
    EXPECT_EQ(p.rows[0].amount, 50);

    // A "Price" alone is the amount paid: 30, not 30 times 15 litres.
    p = read("Date,Price,Litres\n01/03/2024,30,15\n");
    EXPECT_EQ(p.rows[0].amount, 30);

    // Date and Note without an amount: no heading, rows until a real one are not counted
    p = read("Date,Note\n01/03/2024,x\nDate,Amount,Note\n01/03/2024,5,y\nbad,5,z\n");
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].note, QString("y"));
    // Only "bad" is counted; the row under the first, incomplete heading does not show up in the
    // number.
    EXPECT_EQ(p.skipped, 1);
}

TEST(ReadImport, HeadingsInFiveLanguages) {
    const QString files[] = {
        QString::fromUtf16(u"التاريخ,المبلغ,ملاحظات\n05/03/2024,12,غسل\n"),
        QString::fromUtf16(u"بەروار,پارە,تێبینی\n05/03/2024,12,x\n"),
        QString::fromUtf16(u"Fecha;Importe;Notas\n05/03/2024;12;lavado\n"),
        QString::fromUtf16(u"Date;Prix;Commentaire\n05/03/2024;12;lavage\n"),
        QString::fromUtf16(u"Date,Amount,Notes\n05/03/2024,12,wash\n"),
    };
    for (const QString& f : files) {
        const ImportPreview p = read(f);
        ASSERT_EQ(p.rows.size(), 1u) << f.toStdString();
        EXPECT_EQ(p.rows[0].day, "2024-03-05");
        EXPECT_EQ(p.rows[0].amount, 12);
    }
    // The file has no category column, so the category comes from the Arabic note.
    EXPECT_EQ(read(files[0]).rows[0].category, "wash");
}

TEST(ReadImport, FutureDatesUnitsAndFullTank) {
    const ImportPreview p = read(
        "Date,Odometer (mi),Volume (gal),Total,Full,Station\n"
        "10/03/2024,100,10,40,yes,Shell\n"
        "12/03/2024,100,10,40,,\n"
        "11/03/2024,-5,0,5.56,no,X\n");
    // The units come from the headings and the values are converted: 100 mi are 160.9 km, kept as
    // 161, and 10 US gallons are 37.85 litres, kept as 37.9.
    EXPECT_TRUE(p.miles);
    EXPECT_TRUE(p.gallons);
    EXPECT_EQ(p.skipped, 1);  // the day after tomorrow
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].odometerKm, 161);
    EXPECT_EQ(p.rows[0].liters, 37.9);
    EXPECT_EQ(p.rows[0].fullTank, true);
    EXPECT_EQ(p.rows[0].station, QString("Shell"));
    // A negative odometer and a volume of 0 count as not given, but the row itself stays. With no
    // litres it is not a fuel row, so the full tank and the station are dropped as well.
    EXPECT_EQ(p.rows[1].odometerKm, std::nullopt);
    EXPECT_EQ(p.rows[1].liters, std::nullopt);
    EXPECT_EQ(p.rows[1].fullTank, std::nullopt);  // not a fuel row
    EXPECT_EQ(p.rows[1].station, std::nullopt);
    // Amounts are rounded to one decimal: 5.56 gives 5.6.
    EXPECT_EQ(p.rows[1].amount, 5.6);
}

TEST(ReadImport, SectionLabelsAndCategoryNotes) {
    // A line with a single label above the heading gives its rows their category. It wins over
    // "Car wash" in the type column, whose text is then kept as the note.
    const ImportPreview p = read("Insurance\nDate,Amount,Type\n01/03/2024,100,\n02/03/2024,5,Car wash\n");
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].category, "insurance");
    EXPECT_EQ(p.rows[0].note, std::nullopt);
    EXPECT_EQ(p.rows[1].category, "insurance");  // the section label counts too
    EXPECT_EQ(p.rows[1].note, QString("Car wash"));
}

TEST(ReadImport, UnreadableTablesGiveNothing) {
    // No text, a heading without one readable row, and rows without a usable heading all give
    // nullopt, not an empty preview.
    EXPECT_FALSE(readImport("", kNow));
    EXPECT_FALSE(readImport("Date,Amount\nnope,5\nnever,6\n", kNow));
    EXPECT_FALSE(readImport("just,some,cells\n1,2,3\n", kNow));
}

TEST(ReadImport, FuelLogSections) {
    // The sections depend on each other: the Vehicle section gives the date format for the rest,
    // and a cost finds its category through the number 7 in CostCategories.
    const QString file =
        "## Vehicle\n"
        "Name,ImportCSVDateFormat\n"
        "Car,MM/dd/yyyy\n"
        "## Log\n"
        "Data,Odo (km),Fuel (gal UK),Full,Price (optional),l/100km,latitude,longitude,City,Notes,Missed\n"
        "03/05/2024,1000,10,1,45.5,,,,Erbil,first,0\n"
        "03/06/2024,1100,10,1,,,,,,,1\n"
        "bad,1200,10,1,1,,,,,,0\n"
        "## CostCategories\n"
        "CostTypeID,Name,priority,color\n"
        "7,Insurance,0,0\n"
        "## Costs\n"
        "CostTitle,Date,Odo,CostTypeID,Notes,Cost,flag,idR,read,RemindOdo,RemindDate,isTemplate\n"
        "Yearly,03/02/2024,900,7,broker,300,0,0,0,0,,0\n"
        "Tpl,03/02/2024,900,7,,300,0,0,0,0,,1\n"
        "Neg,03/02/2024,900,7,,-1,0,0,0,0,,0\n";
    const ImportPreview p = read(file);
    EXPECT_EQ(p.skipped, 2);  // the unreadable log date and the negative cost; the template is not counted
    EXPECT_TRUE(p.gallons);
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].day, "2024-03-05");
    // 10 UK gallons are 45.46 litres, kept as 45.5; US gallons would give 37.9.
    EXPECT_EQ(p.rows[0].liters, 45.5);
    EXPECT_EQ(p.rows[0].amount, 45.5);
    EXPECT_EQ(p.rows[0].fullTank, true);
    EXPECT_EQ(p.rows[0].station, QString("Erbil"));
    EXPECT_EQ(p.rows[0].note, QString("first"));
    EXPECT_EQ(p.rows[0].odometerKm, 1000);
    // The tank was marked full, but a missed fill before it makes the consumption since then
    // unusable, so the row counts as not full.
    EXPECT_EQ(p.rows[1].fullTank, false);  // missed
    // An empty price gives 0 and the row is kept, because its litres and distance are still worth
    // having.
    EXPECT_EQ(p.rows[1].amount, 0);
    EXPECT_EQ(p.rows[2].category, "insurance");
    EXPECT_EQ(p.rows[2].amount, 300);
    // Title and note of a cost are joined into one text.
    EXPECT_EQ(p.rows[2].note, QString::fromUtf16(u"Yearly — broker"));
    EXPECT_EQ(p.rows[2].liters, std::nullopt);

    // US gallons; every row unreadable still gives a preview
    const auto us = readImport("## Log\nData,Odo (mi),Fuel (gal)\n2024-03-01,100,10\n", kNow);
    ASSERT_TRUE(us);
    // "gal" without "UK" means US gallons.
    EXPECT_EQ(us->rows[0].liters, 37.9);
    EXPECT_EQ(us->rows[0].odometerKm, 161);
    EXPECT_TRUE(us->miles);
    const auto none = readImport("## Log\nData,Odo,Fuel\nnope,1,1\n", kNow);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->rows.empty());
    EXPECT_EQ(none->skipped, 1);
}

TEST(ParseCsv, ChunksJoinedAreTheWholeTable) {
    using Rows = std::vector<QStringList>;
    // Puts the hard spots next to each other: a line break inside quotes, rows of empty cells, a
    // doubled quote and a quote that is never closed, whose text still becomes a row. The row with
    // only a comma is kept, since the comma is not the separator here.
    const QString text = QString(QChar(0xFEFF)) + "a;\"b\nc\";d\r\n;;\n\"e\"\"f\";g\n\n , \nh\rij;\"k;l\"\n\"open";
    const Rows whole = parseCsv(text);
    ASSERT_EQ(whole, (Rows{{"a", "b\nc", "d"}, {"e\"f", "g"}, {","}, {"h"}, {"ij", "k;l"}, {"open"}}));  // the separator is ";"
    for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(100)}) {
        Rows joined;
        std::size_t most = 0;
        // The rows are handed over by reference and the callback moves them out, so readCsv must
        // not rely on a chunk after the call.
        readCsv(text, chunk, [&](Rows& rows) {
            most = std::max(most, rows.size());
            for (QStringList& r : rows) joined.push_back(std::move(r));
        });
        EXPECT_EQ(joined, whole) << chunk;
        // A chunk size of 0 acts like 1; otherwise no chunk holds more rows than asked for.
        EXPECT_LE(most, std::max<std::size_t>(1, chunk));
    }
}

// What decides how a file is read may come after the first chunks of rows.
TEST(ReadImport, LateRowsDecideHowTheWholeFileIsRead) {
    QString table = "Date,Amount\n";
    // These rows read equally well day first or month first. The date that settles it comes after
    // all 4000, so the order has to be known before the first row is converted.
    for (int i = 0; i < 4000; ++i) table += "03/05/2023," + QString::number(i + 1) + '\n';
    table += QString::fromUtf16(u"٠٣/٢٥/٢٠٢٣,9\n");  // month first, in Arabic-Indic digits
    table += "nope,1\n";
    const ImportPreview p = read(table);
    ASSERT_EQ(int(p.rows.size()), kImportMaxRows);  // the preview is capped, the count of skipped rows is not
    EXPECT_EQ(p.rows[0].day, "2023-03-05");
    EXPECT_EQ(p.rows[0].amount, 1);
    EXPECT_EQ(p.skipped, 1);
    // Day first while no date needs month first; "1-13-20" has no year of two digits.
    EXPECT_EQ(read("Date,Amount\n03/05/2023,1\n03/12/2023,2\n 1-13-2,3\n").rows[0].day, "2023-05-03");

    QString log = "## Vehicle\nName,ImportCSVDateFormat\n";
    // The date format stands in front of 3000 vehicle rows and must still hold when the log
    // begins. The section name is found in spite of capitals and the extra blank.
    for (int i = 0; i < 3000; ++i) log += "Car " + QString::number(i) + ",dd.MM.yyyy\n";
    log += "##  LOG\nData,Odo,Fuel,Price\n05.03.2024,100,10,20\n";
    const ImportPreview fuel = read(log);
    ASSERT_EQ(fuel.rows.size(), 1u);
    EXPECT_EQ(fuel.rows[0].day, "2024-03-05");
    EXPECT_EQ(fuel.rows[0].liters, 10.0);
    EXPECT_EQ(fuel.rows[0].amount, 20);

    // Beyond the cap the log's rows are still counted as read or skipped.
    QString longLog = "## Log\nData,Odo,Fuel,Price\n";
    // Five rows more than the preview holds, then an unreadable one that only the count can show.
    for (int i = 0; i < kImportMaxRows + 5; ++i) longLog += "05.03.2024,100,10,20\n";
    longLog += "nope,100,10,20\n";
    const ImportPreview capped = read(longLog);
    EXPECT_EQ(int(capped.rows.size()), kImportMaxRows);
    EXPECT_EQ(capped.skipped, 1);
}

// Cells of several pieces (a doubled quote) keep their own texts while the
// rest of their row is read.
TEST(ReadImport, QuotedCellsOfOneRowStayApart) {
    const ImportPreview p = read("Date,Amount,Litres,Station,Note\n03/05/2023,20,30,\"Al \"\"North\"\"\",\"said \"\"full\"\"\"\n");
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].station, QStringLiteral("Al \"North\""));
    EXPECT_EQ(p.rows[0].note, QStringLiteral("said \"full\""));
}

TEST(ImportRows, DinarAmountsAndDuplicates) {
    std::vector<ImportRow> rows(4);
    rows[0].amount = 25;
    rows[1].amount = 250;
    rows[2].amount = 0;
    rows[3].amount = 12.5;
    // Decided for each row by itself: 25 and 12.5 are taken as thousands and multiplied by 1000,
    // while 250 is left alone and 0 stays 0.
    const auto d = dinarAmounts(rows);
    EXPECT_EQ(d[0].amount, 25000);
    EXPECT_EQ(d[1].amount, 250);
    EXPECT_EQ(d[2].amount, 0);
    EXPECT_EQ(d[3].amount, 12500);

    ImportRow a{.day = "2024-03-05", .category = "fuel", .amount = 40, .liters = 20.0};
    ImportRow b = a;
    b.amount = 41;
    ImportRow other = a;
    other.liters.reset();
    // The stored day carries a time, yet it has to match the plain day of row `a`.
    const std::vector<KnownExpense> known = {{"2024-03-05T10:00:00", "fuel", 40.0, 20.0}};
    // `a` is already known and goes. The second `b` repeats a row of the same import and goes too,
    // so duplicates are looked for in both places. `other` lacks the litres, which is enough to
    // make it a different expense.
    const auto kept = newRows({a, b, b, other}, known);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], b);
    EXPECT_EQ(kept[1], other);
}

}  // namespace
}  // namespace mer
