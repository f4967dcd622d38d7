// The stock calls: the request each one makes, on a loopback server under the
// real service client and the desk layer.
#include "calls_fixture.h"

#include "lib/core/base/format_error.h"
#include "lib/core/desk/stock_calls.h"

using namespace desktest;

namespace {

// Runs the stock calls against a fixture whose answer callback plays the server: a test sets
// answer, makes a call, then checks the request it made or the record read from the reply. With
// place set, a page is read through the desk; after place.reset() it comes straight from the
// service, and both ways must give the same page. The tests that clear place put 7 back when they
// are done. Replies are kept apart by kind: missing members take defaults, wrong shapes throw
// FormatError, and failed or unreadable replies throw ApiException.
class DeskStockCalls : public DeskCallsFixture {
protected:
    // Member initializers run after the base constructor but before SetUp(), so the fixture must
    // already hold api and desk once it is constructed.
    mer::Stock stock{*api, *desk, mer::directRun()};
    mer::RunContext ctx = mer::RunContext::forLoad();
};

}  // namespace

TEST_F(DeskStockCalls, Requests) {
    // One small object answers every call but labels, so the readers used below must accept a
    // reply that lacks their own members.
    answer = [](const mtest::RecordedRequest& r) {
        if (r.path().endsWith("/labels")) return mtest::ScriptedReply::ok("%PDF-labels", "application/pdf");
        return jsonAnswer(J(R"({"id": 12})"));
    };
    const auto none = std::optional<QString>();
    // The text arguments are trimmed, and blank ones are mostly left out: " oil " goes out as
    // q=oil, a note of two spaces gives no note, and countSave sends item 7 as "2" but drops item
    // 8. buyItems differs, since its blank search still sends an empty q. Label ids travel as one
    // value, with their commas escaped as %2C. A null last column marks a request listed without a
    // body.
    const CallCase cases[] = {
        {"items blank", [&] { run(stock.items(ctx, QStringLiteral("   "), none)); }, "GET", "/shop/items", nullptr},
        {"items all", [&] { run(stock.items(ctx, QStringLiteral(" oil "), QStringLiteral("low"), 2)); }, "GET",
         "/shop/items?q=oil&show=low&page=2", nullptr},
        {"item", [&] { run(stock.item(ctx, 12)); }, "GET", "/shop/items/12", nullptr},
        {"countList", [&] { run(stock.countList(ctx, QStringLiteral("f"), 3)); }, "GET", "/shop/items/count?q=f&page=3",
         nullptr},
        {"count blank note", [&] { run(stock.count(ctx, 12, QStringLiteral("3"), QStringLiteral("  "))); }, "POST",
         "/shop/items/12/count", R"({"now": "3"})"},
        {"count note", [&] { run(stock.count(ctx, 12, QStringLiteral("3"), QStringLiteral(" shelf "))); }, "POST",
         "/shop/items/12/count", R"({"now": "3", "note": "shelf"})"},
        {"countSave",
         [&] { run(stock.countSave(ctx, {{7, QStringLiteral(" 2 ")}, {8, QStringLiteral("  ")}})); }, "POST",
         "/shop/items/count", R"({"now": {"7": "2"}})"},
        {"reorder", [&] { run(stock.reorder(ctx)); }, "GET", "/shop/items/reorder", nullptr},
        {"labels", [&] { EXPECT_EQ(run(stock.labels({1, 2, 3}, 2)), QByteArray("%PDF-labels")); }, "GET",
         "/shop/items/labels?ids=1%2C2%2C3&copies=2", nullptr},
        {"import", [&] { run(stock.importCsv(ctx, QStringLiteral("name\nOil"))); }, "POST", "/shop/items/import",
         R"({"csv": "name\nOil"})"},
        {"export", [&] { run(stock.exportCsv(ctx)); }, "GET", "/shop/items/export", nullptr},
        {"saveItem new", [&] { run(stock.saveItem(ctx, std::nullopt, J(R"({"name": "Oil", "price": "0"})"))); },
         "POST", "/shop/items", R"({"name": "Oil", "price": "0"})"},
        {"saveItem edit", [&] { run(stock.saveItem(ctx, 12, J(R"({"name": "Oil", "active": true})"))); }, "PUT",
         "/shop/items/12", R"({"name": "Oil", "active": true})"},
        {"suppliers", [&] { run(stock.suppliers(ctx, QStringLiteral(" "))); }, "GET", "/shop/purchases/suppliers",
         nullptr},
        {"buyItems blank", [&] { run(stock.buyItems(ctx, QStringLiteral(" "))); }, "GET", "/shop/purchases/items?q=",
         nullptr},
        {"buy", [&] { run(stock.buy(ctx, J(R"({"currency": "IQD", "lines": []})"))); }, "POST", "/shop/purchases",
         R"({"currency": "IQD", "lines": []})"},
        {"partsAsks", [&] { run(stock.partsAsks(ctx)); }, "GET", "/shop/parts-asks", nullptr},
        {"ask", [&] { run(stock.ask(ctx, QStringLiteral(" "), QStringLiteral(" n "), QStringLiteral(" Mirror "))); },
         "POST", "/shop/parts-asks", R"({"what": "Mirror", "note": "n"})"},
        {"offer",
         [&] { run(stock.offer(ctx, 4, QStringLiteral("USD"), QStringLiteral("  "), QStringLiteral("25"))); }, "POST",
         "/shop/parts-asks/4/offer", R"({"price": "25", "currency": "USD"})"},
        {"take", [&] { run(stock.take(ctx, 4, 9)); }, "POST", "/shop/parts-asks/4/take/9", nullptr},
        {"closeAsk", [&] { run(stock.closeAsk(ctx, 4)); }, "POST", "/shop/parts-asks/4/close", nullptr},
    };
    for (const auto& c : cases) {
        c.call();
        checkCall(*this, c);
    }
}

TEST_F(DeskStockCalls, Answers) {
    // With an empty object the counts and ids read as 0, the texts as empty, and the export still
    // gets a file name, items.csv.
    answer = [](const mtest::RecordedRequest&) { return jsonAnswer(rt::Json::object()); };
    EXPECT_EQ(run(stock.countSave(ctx, {{7, QStringLiteral("2")}})), 0);
    const auto ex = run(stock.exportCsv(ctx));
    EXPECT_TRUE(ex.csv.isEmpty());
    EXPECT_EQ(ex.filename, QStringLiteral("items.csv"));
    const auto done = run(stock.buy(ctx, rt::Json::object()));
    EXPECT_EQ(done.id, 0);
    EXPECT_TRUE(done.no.isEmpty());

    // One reply serves all four calls, each reading its own members. Fractions are cut, not
    // rounded: id 40.7 gives 40 and imported 2.9 gives 2.
    answer = [](const mtest::RecordedRequest&) {
        return jsonAnswer(J(R"({"counted": 3, "csv": "a,b", "filename": "stock.csv", "id": 40.7, "no": "P-4",
            "imported": 2.9})"));
    };
    EXPECT_EQ(run(stock.countSave(ctx, {{7, QStringLiteral("2")}})), 3);
    EXPECT_EQ(run(stock.exportCsv(ctx)).filename, QStringLiteral("stock.csv"));
    EXPECT_EQ(run(stock.buy(ctx, rt::Json::object())).id, 40);
    EXPECT_EQ(run(stock.importCsv(ctx, QStringLiteral("x"))), 2);

    // Present but of the wrong type is not the same as missing: a number for csv or a text for
    // data throws, where {} gave defaults.
    answer = [](const mtest::RecordedRequest&) { return jsonAnswer(J(R"({"csv": 5, "data": "x"})")); };
    EXPECT_THROW(run(stock.exportCsv(ctx)), mer::FormatError);
    EXPECT_THROW(run(stock.suppliers(ctx, QString())), mer::FormatError);
}

TEST_F(DeskStockCalls, APageStraightFromTheServiceReadsAsOneThroughTheDesk) {
    const auto none = std::optional<QString>();
    // ASSERT_EQ returns from this lambda only. It keeps the loop from indexing past a shorter
    // list, while the test itself goes on.
    const auto same = [](const mer::ItemsPage& a, const mer::ItemsPage& b) {
        EXPECT_EQ(a.page, b.page);
        EXPECT_EQ(a.low, b.low);
        EXPECT_EQ(a.more, b.more);
        ASSERT_EQ(a.data.size(), b.data.size());
        for (std::size_t i = 0; i < a.data.size(); ++i) {
            EXPECT_EQ(a.data[i].id, b.data[i].id);
            EXPECT_EQ(a.data[i].name, b.data[i].name);
            EXPECT_EQ(a.data[i].brand, b.data[i].brand);
            EXPECT_EQ(a.data[i].qty, b.data[i].qty);
            EXPECT_EQ(a.data[i].cost, b.data[i].cost);
            EXPECT_EQ(a.data[i].low, b.data[i].low);
        }
    };
    // A short page, and one long enough to be read on a worker thread.
    for (int rows : {3, 4000}) {
        rt::Json data = rt::Json::array();
        // The quantities run from -2 to 10, so negative stock is covered too, and every tenth row
        // is low.
        for (int i = 0; i < rows; ++i)
            data.push_back({{"id", i + 1}, {"name", "Part " + std::to_string(i)}, {"brand", "Denso"}, {"qty", i % 13 - 2},
                            {"cost", 1000 + i}, {"price", 1500 + i}, {"low", i % 10 == 0}});
        // The page's low is a member of its own, not a count of the flagged rows: with 3 rows it
        // is 3 / 10 = 0 although row 0 is low.
        const rt::Json page = {{"page", 2}, {"low", rows / 10}, {"more", true}, {"data", data}};
        // The page is captured by value because answer outlives this pass of the loop.
        answer = [page](const mtest::RecordedRequest&) { return jsonAnswer(page); };
        const mer::ItemsPage throughDesk = run(stock.items(ctx, QString(), none));
        // Only the first read goes through the desk; the two after this line go straight to the
        // service.
        place.reset();
        const mer::ItemsPage straight = run(stock.items(ctx, QString(), none));
        const mer::ItemsPage counted = run(stock.countList(ctx, QString()));
        // Set back before the assertion below, which may leave the test, and before the next pass,
        // whose first read needs the desk again.
        place = 7;
        // The size comes first: back() needs a row, and two empty pages would agree without
        // proving anything.
        ASSERT_EQ(straight.data.size(), std::size_t(rows));
        EXPECT_EQ(straight.data.back().name, QString::fromStdString("Part " + std::to_string(rows - 1)));
        same(straight, throughDesk);
        same(counted, throughDesk);
    }
}

TEST_F(DeskStockCalls, APageStraightFromTheServiceFailsAsAnyAnswerDoes) {
    place.reset();
    const auto none = std::optional<QString>();
    // A successful reply with an empty body is no failure; it reads as a page without rows.
    answer = [](const mtest::RecordedRequest&) { return mtest::ScriptedReply::ok("", "application/json"); };
    EXPECT_TRUE(run(stock.items(ctx, QString(), none)).data.empty());
    std::string longBad = R"({"data": [)";
    while (longBad.size() < 300 * 1024) longBad += R"({"id": 1, "name": "Part"},)";
    // The last row ends in a comma, so the text turns malformed only here, after more than 300 KB
    // of good rows.
    longBad += "]}";
    const struct {
        mtest::ScriptedReply reply;
        int status;
        const char* code;
    } cases[] = {
        {mtest::ScriptedReply::ok("{\"data\": [", "application/json"), 200, "server_error"},
        {mtest::ScriptedReply::ok(QByteArray::fromStdString(longBad), "application/json"), 200, "server_error"},
        {jsonAnswer(J(R"({"error": {"code": "no_shop"}})"), 403), 403, "no_shop"},
    };
    // Unreadable text keeps its status 200 but gets the code server_error, while a refusal keeps
    // the status and code the server sent.
    for (const auto& c : cases) {
        // Capturing c by reference is enough, as run() ends within this pass and answer is
        // replaced before the next call.
        answer = [&c](const mtest::RecordedRequest&) { return c.reply; };
        try {
            run(stock.items(ctx, QString(), none));
            ADD_FAILURE() << c.code << " was read";
        } catch (const mer::ApiException& e) {
            EXPECT_EQ(e.status(), c.status) << c.code;
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
        }
    }
    // Valid JSON of the wrong shape is a FormatError, not the ApiException that broken text gives.
    answer = [](const mtest::RecordedRequest&) { return jsonAnswer(J(R"({"data": 7})")); };
    EXPECT_THROW(run(stock.items(ctx, QString(), none)), mer::FormatError);
    place = 7;
}
