/*
 * Checks the export of shifts to CSV, from the quoting of a single cell to the whole text with its
 * byte order mark, heading and rows. The caller supplies the headings and the function that names
 * a kind, so the export itself holds no wording. Times are built as local times because the export
 * writes local ones, which keeps the expected rows the same in any time zone.
 */
#include "lib/core/shifts/work_csv.h"

#include "runtime/time.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

const QStringList kWorkHeads = {"Day", "Time", "Kind", "Amount", "Commission", "Currency", "Pay", "App", "Note"};

// Renames only "fare", so the rows show both a translated kind and one passed through.
QString label(const QString& kind) { return kind == u"fare" ? QStringLiteral("Fare") : kind; }

WorkItem item(QString kind, rt::Instant at, Num amount) {
    WorkItem w;
    // The id is built before the kind is moved from; after the move the text would no longer be
    // dependable.
    w.id = kind + QString::number(at.us);
    w.kind = std::move(kind);
    w.at = at;
    w.amount = amount;
    return w;
}

// A leading =, +, -, @, tab or carriage return could make a spreadsheet take the cell for a
// formula, so an apostrophe goes in front. Plain signed decimals are exempt and stay numbers, but
// "-1e3" and "-0x1F" are not. Quoting comes after the prefix, so the apostrophe ends up inside the
// quotes.
TEST(WorkCsvCell, PrefixesAnythingThatIsNotANumber) {
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"", ""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"-", "'-"},
        {"+5", "+5"},
        {"-20000", "-20000"},
        {"-12.5", "-12.5"},
        {"-Infinity", "'-Infinity"},
        {"+NaN", "'+NaN"},
        {"-0x1F", "'-0x1F"},
        {"-1e3", "'-1e3"},
        {"@me", "'@me"},
        {"\tx", "'\tx"},
        {"\r=1", "\"'\r=1\""},
        {"rent, fuel", "\"rent, fuel\""},
        {"a\nb", "\"a\nb\""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(workCsvCell(c.in), QString(c.want)) << c.in;
}

TEST(WorkCsv, RowsPerItemOldestFirst) {
    // With nothing to export, the byte order mark and the heading line remain.
    EXPECT_EQ(workCsv({}, kWorkHeads, label), QString(QChar(0xFEFF)) + kWorkHeads.join(u',') + "\r\n");

    Shift s;
    s.id = "s1";
    s.currency = "IQD";
    s.startAt = rt::localTime(2024, 3, 5, 22, 0);
    s.app = QString("Careem");
    WorkItem fare = item("fare", rt::localTime(2024, 3, 6, 0, 10), Num(5000));
    fare.commission = Num(500);
    WorkItem cost = item("fuel", rt::localTime(2024, 3, 5, 23, 55), Num(20000));
    cost.note = QString("rent, fuel");
    WorkItem debt = item("tip", rt::localTime(2024, 3, 6, 1, 0), Num(250.5));
    debt.pay = "debt";
    debt.app = QString("Own");
    debt.note = QString("Ali said \"tomorrow\"\nmaybe");
    // The export has to reverse this order. The day column holds the day the shift began, so the
    // fare at 00:10 on 6 March is listed under 5 March.
    s.items = {debt, fare, cost};  // newest first, as merged

    Shift empty;
    empty.currency = "USD";
    empty.startAt = rt::localTime(2024, 3, 7, 8, 0);

    // The shift without items adds no row. Costs are written as negative amounts with an empty
    // payment, and an item without an app takes the shift's.
    const QString csv = workCsv({s, empty}, kWorkHeads, label);
    const QString want = QString(QChar(0xFEFF)) + kWorkHeads.join(u',') + "\r\n" +
                         "2024-03-05,23:55,fuel,-20000,,IQD,,Careem,\"rent, fuel\"\r\n"
                         "2024-03-05,00:10,Fare,5000,500,IQD,cash,Careem,\r\n"
                         "2024-03-05,01:00,tip,250.5,,IQD,debt,Own,\"Ali said \"\"tomorrow\"\"\nmaybe\"\r\n";
    EXPECT_EQ(csv, want);
}

}  // namespace
}  // namespace mer
