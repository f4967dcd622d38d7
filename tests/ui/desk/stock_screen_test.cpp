// The stock list: filters, paging, choosing parts for labels, and the stock
// file going out and coming in.
#include "lib/ui/desk/stock/stock_screen.h"
#include "lib/ui/kit/glyphs.h"
#include "tests/support/odd_files.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace stock_screen_cases {

using namespace tk::testing;


// Drives the stock list by its keys and checks the queries, bodies, shared files and messages that
// follow. StockList answers by the "page" query and opens the screen, and its menu method leads
// into labels, export and import. The rig's fakes take the place of the share sheet and the file
// picker: a test sets the file to be chosen, confirms, and reads what was sent. Request lists grow
// through a test, so later counts include the earlier steps. This first page mixes a part below
// zero, a labour item and one put away.
const char* kPage1 = R"({"page":1,"low":2,"more":true,"worth":[{"currency":"IQD","cost":250000},{"currency":"USD","cost":40}],
  "data":[{"id":1,"name":"Oil filter","brand":"Denso","barcode":"4006","qty":-1,"cost":6000,"price":9000,"place":"A2"},
          {"id":2,"kind":"labor","name":"Oil change","price":5000},
          {"id":3,"name":"Old belt","qty":3,"price":100,"active":false}]})";
// The last page: "more" is false, which must make the button for further rows go away.
const char* kPage2 = R"({"page":2,"low":2,"more":false,"data":[{"id":4,"name":"Spark plug","qty":12,"price":3000,"currency":"USD"}]})";

struct StockList {
    moneytest::Rig r;
    StockList() {
        r.route("GET /shop/items", [](const rt::HttpRequest& q) {
            // The filters do not change the rows; the tests judge them by the query sent and not
            // by what comes back.
            return mtest::FakeAnswer::json(200, moneytest::js(moneytest::queryOf(q, "page") == u"2" ? kPage2 : kPage1));
        });
        r.open(std::make_shared<mer::StockScreen>());
    }
    // Opens the menu and taps one entry by the end of its key. The first settle is needed because
    // the entry does not exist until the menu is open.
    void menu(const char* entry) {
        r.t.tap(find::byKey("ds-stock-menu"));
        r.t.pumpAndSettle();
        r.t.tap(find::byKey(QStringLiteral("ds-menu-") + QString::fromLatin1(entry)));
        r.t.pumpAndSettle();
    }
};


// Scrolled as far as it goes, the stock list leaves its last row clear of the
// floating "New item" button, in either reading direction and whatever the
// window's height: a list just short enough not to scroll has room too.
TEST(StockScreen, TheLastRowClearsTheFloatingButton) {
    std::string page = R"({"page":1,"low":0,"more":false,"data":[)";
    // One arg call fills every %1 in the row, so item 3 becomes id 3, "Part 3" and quantity 3. The
    // comma goes before each row but the first, which keeps the JSON valid.
    for (int i = 1; i <= 4; ++i) page += (i > 1 ? "," : "") + QStringLiteral(R"({"id":%1,"name":"Part %1","qty":%1,"price":1000})").arg(i).toStdString();
    page += "]}";
    for (const char* lang : {"en", "ar"})
        for (int height = 560; height <= 720; height += 12) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(lang)).arg(height).toStdString());
            // Heights from 560 to 716 in steps of 12 give 14 layouts for each language, each with
            // its own rig so that no scroll position carries over.
            moneytest::Rig r(lang, height);
            r.route("GET /shop/items", [page](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, moneytest::js(page.c_str())); });
            mtest::offscreen::Page window(r.h.wrap(tk::App({.home = std::make_shared<mer::StockScreen>(),
                                                            .locale = tk::Locale{QString::fromLatin1(lang)},
                                                            .localizationsDelegates = {mer::appLocalizationsDelegate()}})),
                                          {900, height}, r.t.clock());
            // Item 4 is the last of the four rows built above.
            mtest::offscreen::expectRowClearsButton(window, QStringLiteral("ds-item-4"), QStringLiteral("ds-item-new"));
        }
}

TEST(StockScreen, FiltersSearchAndShowMore) {
    StockList v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    EXPECT_EQ(t.text(find::byKey("ds-show-low")), l.dsLow() + " 2");
    // Worth in different currencies is listed side by side and not added up: 250000 IQD and 40 USD
    // stay two sums.
    EXPECT_EQ(t.text(find::byKey("ds-worth")), l.dsWorth() + ": \u2066250,000 IQD\u2069 + \u206640 USD\u2069");
    EXPECT_TRUE(t.selected(find::byKey("ds-show-all")).value());
    // A part below zero reads in the error colour; a labour item has no quantity.
    const auto& theme = tk::Theme::of(t.first(find::byKey("ds-qty-1")));
    EXPECT_EQ(t.widget<tk::Text>(find::byKey("ds-qty-1")).args.style.color, theme.colorScheme.error);
    // Item 2 has no "qty" in its row, and the list must not show that as a zero.
    EXPECT_FALSE(t.exists(find::byKey("ds-qty-2")));
    EXPECT_TRUE(t.exists(find::text(l.dsKindLabor())));
    EXPECT_TRUE(t.exists(find::text(l.dsPutAway())));

    t.enterText(find::byKey("ds-stock-q"), "  filter ");
    t.submit(find::byKey("ds-stock-q"));
    t.pumpAndSettle();
    t.tap(find::byKey("ds-show-minus"));
    t.pumpAndSettle();
    // A reference to the growing list, so back() further down sees requests made after this line.
    const auto& asked = v.r.requests("GET /shop/items");
    // One request for opening, one for the search and one for the filter.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_FALSE(moneytest::hasQuery(asked[0], "q"));
    EXPECT_EQ(moneytest::queryOf(asked[1], "q"), "filter");
    EXPECT_EQ(moneytest::queryOf(asked[2], "show"), "minus");
    // Choosing a filter starts from the first page again, so no page number is sent.
    EXPECT_FALSE(moneytest::hasQuery(asked[2], "page"));
    EXPECT_TRUE(t.selected(find::byKey("ds-show-minus")).value());

    t.tap(find::byKey("ds-more"));
    t.pumpAndSettle();
    EXPECT_EQ(moneytest::queryOf(asked.back(), "page"), "2");
    // The next page must keep the filter, or rows of another list would be added below.
    EXPECT_EQ(moneytest::queryOf(asked.back(), "show"), "minus");
    EXPECT_TRUE(t.exists(find::byKey("ds-item-1")));  // appended, not replaced
    EXPECT_TRUE(t.exists(find::byKey("ds-item-4")));
    EXPECT_FALSE(t.exists(find::byKey("ds-more")));
}

TEST(StockScreen, ChoosingPartsForLabels) {
    StockList v;
    auto& t = v.r.t;
    v.r.route("GET /shop/items/labels", [](const rt::HttpRequest&) { return mtest::FakeAnswer::status(200, "%PDF-1.4 labels"); });
    v.menu("labels");
    EXPECT_TRUE(t.exists(find::byKey("ds-choose-hint")));
    EXPECT_FALSE(t.exists(find::byKey("ds-labels-go")));
    t.tap(find::byKey("ds-item-2"));  // labour: nothing
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("ds-labels-go")));
    // Item 3 is tapped before item 1, and the ids are sent in that order, "3,1". A part put away
    // can be chosen too.
    t.tap(find::byKey("ds-item-3"));
    t.tap(find::byKey("ds-item-1"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("ds-labels-go")), moneytest::en().dsLabelsN(2));
    // Copies: cancelled keeps the choice; letters give 1, 70 gives 50.
    t.tap(find::byKey("ds-labels-go"));
    t.pumpAndSettle();
    EXPECT_EQ(t.controller(find::byKey("ds-copies"))->text(), "1");
    t.tap(find::byKey("ds-copies-no"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("ds-labels-go")));
    EXPECT_TRUE(v.r.requests("GET /shop/items/labels").empty());
    t.tap(find::byKey("ds-labels-go"));
    t.pumpAndSettle();
    // Arabic-Indic digits for 70: they are read as a number first and then held to the limit of
    // 50.
    t.enterText(find::byKey("ds-copies"), "٧٠");
    t.tap(find::byKey("ds-copies-ok"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.requests("GET /shop/items/labels").size(), 1u);
    EXPECT_EQ(moneytest::queryOf(v.r.requests("GET /shop/items/labels")[0], "ids"), "3,1");
    EXPECT_EQ(moneytest::queryOf(v.r.requests("GET /shop/items/labels")[0], "copies"), "50");
    ASSERT_EQ(v.r.fakes->share->files.size(), 1u);
    EXPECT_EQ(v.r.fakes->share->files[0].name, "labels.pdf");
    EXPECT_EQ(v.r.fakes->share->files[0].bytes, "%PDF-1.4 labels");
    // Once the labels are shared, the choosing mode ends by itself.
    EXPECT_FALSE(t.exists(find::byKey("ds-choose-hint")));
    // Entering again starts with nothing chosen.
    v.menu("labels");
    EXPECT_FALSE(t.exists(find::byKey("ds-labels-go")));
}

// Copies typed "2.5" or "-3" are one label each, as any text that is no
// whole number: never 25 or 3 made of the digits around what was refused.
// Typed a key at a time too, the field keeps the point and says so.
TEST(StockScreen, CopiesThatAreNoWholeNumberMakeOneLabel) {
    StockList v;
    auto& t = v.r.t;
    v.r.route("GET /shop/items/labels", [](const rt::HttpRequest&) { return mtest::FakeAnswer::status(200, "%PDF-1.4 labels"); });
    // The third case types the same text as the first one key at a time, so a filter acting on
    // each key would be caught. "7" is the control that must pass unchanged.
    const std::vector<QStringList> typings{{"2.5"}, {"-3"}, {"2", "2.", "2.5"}, {"7"}};
    for (const QStringList& keys : typings) {
        SCOPED_TRACE(keys.join(u'|').toStdString());
        v.menu("labels");
        t.tap(find::byKey("ds-item-1"));
        t.pumpAndSettle();
        t.tap(find::byKey("ds-labels-go"));
        t.pumpAndSettle();
        for (const QString& typed : keys) {
            t.enterText(find::byKey("ds-copies"), typed);
            // Each step is pumped so the field reacts to it before the next text is entered.
            t.pump();
        }
        const bool whole = keys.back() == u"7";
        EXPECT_EQ(t.errorText(find::byKey("ds-copies")).has_value(), !whole);
        t.tap(find::byKey("ds-copies-ok"));
        t.pumpAndSettle();
        // The rig is shared by all the typings, so only the latest request belongs to this one.
        EXPECT_EQ(moneytest::queryOf(v.r.requests("GET /shop/items/labels").back(), "copies"), whole ? "7" : "1");
    }
}

TEST(StockScreen, TheExportIsSafeToOpenInASpreadsheet) {
    StockList v;
    auto& t = v.r.t;
    // In this raw string \n and \" are JSON escapes, so the CSV itself holds a line break and
    // plain quotes.
    v.r.route("GET /shop/items/export", moneytest::js(R"({"csv":"name,qty\n=HYPERLINK(\"http://x\"),-2\n","filename":"../../etc/items 2026.csv"})"));
    v.menu("export");
    ASSERT_EQ(v.r.fakes->share->files.size(), 1u);
    // Only the last part of the path is kept as the file's name.
    EXPECT_EQ(v.r.fakes->share->files[0].name, "items 2026.csv");
    EXPECT_EQ(v.r.fakes->share->files[0].mimeType, "text/csv");
    // The formula cell gets a leading apostrophe so that a spreadsheet reads it as text; it holds
    // quotes, so it is wrapped in quotes and its own are doubled. The cell -2 also starts with a
    // sign but is a plain number and stays as it is.
    EXPECT_EQ(v.r.fakes->share->files[0].bytes, "name,qty\n\"'=HYPERLINK(\"\"http://x\"\")\",-2\n");
    EXPECT_EQ(t.snackText(), moneytest::en().dsExported());
    // An answer without "csv" or "filename" still gives a file, empty and under a default name.
    v.r.route("GET /shop/items/export", moneytest::js(R"({})"));
    v.menu("export");
    ASSERT_EQ(v.r.fakes->share->files.size(), 2u);
    EXPECT_EQ(v.r.fakes->share->files[1].name, "items.csv");
    EXPECT_TRUE(v.r.fakes->share->files[1].bytes.isEmpty());
}

TEST(StockScreen, AnImportTellsEachRefusedLineAndIsSentOnce) {
    StockList v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    int answers = 0;
    v.r.route("POST /shop/items/import", [&answers](const rt::HttpRequest&) {
        // The first call fails as a broken connection and later ones succeed, counted through the
        // captured reference.
        if (answers++ == 0) return mtest::FakeAnswer::fail(QStringLiteral("connection reset"));
        return mtest::FakeAnswer::json(200, moneytest::js(R"({"imported":2,"refused":[{"line":3,"why":"no name"}]})"));
    });
    // Declined, then a picker closed: nothing sent.
    v.menu("import");
    t.tap(find::byKey("confirm-no"));
    t.pumpAndSettle();
    // No file has been set for the picker yet, so confirming here stands for closing it without a
    // choice.
    v.menu("import");
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    EXPECT_TRUE(v.r.requests("POST /shop/items/import").empty());
    // Not UTF-8: refused before sending.
    v.r.fakes->files->next = tk::ChosenFile{QStringLiteral("items.csv"), QByteArray("name\n\xff\xfe oil\n")};
    v.menu("import");
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.dsImportBad());
    EXPECT_TRUE(v.r.requests("POST /shop/items/import").empty());

    // The file starts with EF BB BF, the UTF-8 byte order mark, which must not reach the body,
    // where it would become part of the first column's name.
    const tk::ChosenFile file{QStringLiteral("items.csv"), QByteArray("\xef\xbb\xbfname,qty\nOil,2\n,3\nBelt,1\n")};
    v.r.fakes->files->next = file;
    v.menu("import");
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    const auto& sent = v.r.requests("POST /shop/items/import");
    // A broken connection must not be tried again by itself, since the service may already have
    // taken the lines. Only the user's second import below sends another.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(moneytest::bodyOf(sent[0]), moneytest::js(R"({"csv":"name,qty\nOil,2\n,3\nBelt,1\n"})"));
    EXPECT_NE(t.snackText(), l.dsImported(2));
    // Taken as a plain number before the second import, so that the reload it causes can be
    // counted.
    const int loads = int(v.r.requests("GET /shop/items").size());
    v.r.fakes->files->next = file;
    v.menu("import");
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(t.snackText(), l.dsImported(2) + "\n" + l.dsImportRow("\u20663\u2069", "\u2068no name\u2069"));
    EXPECT_EQ(int(v.r.requests("GET /shop/items").size()), loads + 1);
}

// An empty shelf shows a box, not the bin of the delete button.
TEST(StockScreen, AnEmptyListDrawsABoxNotABin) {
    moneytest::Rig r;
    r.route("GET /shop/items", moneytest::js(R"({"page":1,"more":false,"data":[]})"));
    r.open(std::make_shared<mer::StockScreen>());
    ASSERT_TRUE(r.t.exists(find::byKey("ds-no-items")));
    // Looks for the icon inside the empty-list widget alone, so icons elsewhere on the screen
    // cannot decide the result.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("ds-no-items"), find::byIcon(mer::glyph::inventory_2))));
    EXPECT_FALSE(r.t.exists(find::descendant(find::byKey("ds-no-items"), find::byIcon(mer::glyph::delete_))));
}

// The stock file has no size of its own; a pick far beyond any stock, a
// pipe or a device is refused unread and nothing is sent.
TEST(StockScreen, AnImportFileIsReadWithinItsBoundOrRefusedByName) {
    StockList v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    QTemporaryDir dir;
    const QDir at(dir.path());
    struct Case {
        const char* what;
        QString path;
        QString text;
    };
    // Each pick has its own message: too large, not a plain file, or unreadable. The size is cast
    // to qint64 before the shift because 2 << 30 does not fit a 32-bit int.
    const Case cases[] = {
        {"a sparse file of 2 GiB", mtest::sparseFile(at, QStringLiteral("huge.csv"), qint64(2) << 30), l.dsImportTooLarge()},
        {"a pipe", mtest::fifoFile(at, QStringLiteral("pipe.csv")), l.dsImportNotAFile()},
        {"a link to /dev/zero", mtest::linkToZero(at, QStringLiteral("zero.csv")), l.dsImportNotAFile()},
        {"gone", at.filePath(QStringLiteral("gone.csv")), l.dsImportUnreadable()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty path stops the test here, before an import that would then fail for another
        // reason.
        ASSERT_FALSE(c.path.isEmpty());
        v.r.fakes->files->nextPath = c.path;
        v.menu("import");
        t.tap(find::byKey("confirm-yes"));
        t.pumpAndSettle();
        EXPECT_EQ(t.snackText(), c.text);
        // The limit is handed to the picker with each read, so the bound applies while reading and
        // not only afterwards.
        EXPECT_EQ(v.r.fakes->files->limits.back(), mer::kStockImportMaxBytes);
    }
    // Checked once after the loop, as it covers all four picks.
    EXPECT_TRUE(v.r.requests("POST /shop/items/import").empty());
}

}  // namespace stock_screen_cases
