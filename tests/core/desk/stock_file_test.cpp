// The stock file leaving the desk with formula-like cells made text, and the
// rows an import refused.
#include "lib/core/desk/stock_file.h"

#include <gtest/gtest.h>

// Checks that cells a spreadsheet would take for a formula get a leading apostrophe, and that an
// import's answer keeps only usable refusals.
TEST(StockFile, FormulaLikeCellsBecomeText) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A sign alone is no formula: -2.5 and +2 stay numbers, while "+964 780" becomes text. The
    // apostrophe goes inside a cell's quotes, and \r\n comes out as \n.
    const Case cases[] = {
        {"name,qty\nOil,4\n", "name,qty\nOil,4\n"},
        {"=HYPERLINK(\"x\"),1", "\"'=HYPERLINK(\"\"x\"\")\",1"},
        {"\"=1+1\",2\r\n@SUM(A1),-3", "\"'=1+1\",2\r\n'@SUM(A1),-3"},
        {"+964 780,-2.5,+2", "'+964 780,-2.5,+2"},
        {"-cmd|' /C calc'!A0,x", "'-cmd|' /C calc'!A0,x"},
        {"\"a,b\",\"say \"\"hi\"\"\"", "\"a,b\",\"say \"\"hi\"\"\""},
        {"فلتر زيت,=1", "فلتر زيت,'=1"},
        {"", ""},
        {"a,,b\n", "a,,b\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::spreadsheetSafeCsv(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(StockFile, ARefusedRowKeepsItsLine) {
    const auto done = mer::StockImport::of(rt::parseJson(QStringLiteral(
        R"({"imported":3,"refused":[{"line":4,"why":"no name"},{"line":0,"why":"x"},{"line":7},"odd",{"line":9,"why":"bad price"}]})")));
    EXPECT_EQ(done.imported, 3);
    ASSERT_EQ(done.refused.size(), 2u);
    EXPECT_EQ(done.refused[0].line, 4);
    EXPECT_EQ(done.refused[0].why, "no name");
    EXPECT_EQ(done.refused[1].line, 9);
    EXPECT_EQ(mer::StockImport::of(rt::parseJson(QStringLiteral("{}"))).imported, 0);
}
