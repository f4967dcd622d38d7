// The counter sale and its return, walked as a user does through the pages
// the route table opens: two parts sold from stock through a bill, then both
// given back from the bill page; the stock, the bills and the money agree.
#include "lib/ui/app/route_table.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>
#include <map>

namespace sale_return_flow_cases {

using namespace tk::testing;

// A workshop's desk in memory: parts on the shelf, the bills made from them.
struct Desk {
    std::map<std::string, double> shelf{{"Oil filter", 5}, {"Brake pads", 4}};
    std::map<qint64, rt::Json> docs;
    qint64 next = 501;

    static double number(const rt::Json& v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()).toDouble() : v.get<double>(); }

    rt::Json sell(const rt::Json& body) {
        rt::Json lines = rt::Json::array();
        double total = 0;
        qint64 lineId = 1;
        for (const rt::Json& l : body["lines"]) {
            const double qty = number(l["qty"]), price = number(l["price"]);
            shelf[l["name"].get<std::string>()] -= qty;
            lines.push_back({{"id", lineId++}, {"name", l["name"]}, {"qty", qty}, {"total", qty * price}});
            total += qty * price;
        }
        const qint64 id = next++;
        docs[id] = {{"id", id}, {"no", "S-" + std::to_string(id)}, {"kind", "sale"}, {"status", "open"}, {"currency", "IQD"},
                    {"total", total}, {"paid", total}, {"left", 0}, {"mayReturn", true}, {"mayCancel", true},
                    {"accounts", rt::Json::array({"cash", "card"})}, {"lines", lines}, {"after", rt::Json::array()}};
        return docs[id];
    }

    rt::Json giveBack(qint64 from, const rt::Json& body) {
        rt::Json& sale = docs[from];
        rt::Json lines = rt::Json::array();
        double total = 0;
        for (const rt::Json& l : sale["lines"]) {
            const std::string key = std::to_string(l["id"].get<qint64>());
            if (!body["qty"].contains(key)) continue;
            const double qty = number(body["qty"][key]);
            shelf[l["name"].get<std::string>()] += qty;
            const double each = l["total"].get<double>() / l["qty"].get<double>();
            lines.push_back({{"id", 100 + l["id"].get<qint64>()}, {"name", l["name"]}, {"qty", qty}, {"total", qty * each}});
            total += qty * each;
        }
        const qint64 id = next++;
        docs[id] = {{"id", id}, {"no", "R-" + std::to_string(id)}, {"kind", "return"}, {"status", "open"}, {"currency", "IQD"},
                    {"total", total}, {"paid", body["money"].get<bool>() ? total : 0.0}, {"moneyOut", true},
                    {"ref", {{"id", from}, {"kind", "sale"}, {"no", sale["no"]}}}, {"lines", lines}};
        sale["after"].push_back({{"id", id}, {"no", docs[id]["no"]}, {"kind", "return"}, {"status", "open"}, {"total", total}});
        return docs[id];
    }
};

TEST(SaleAndReturnFlow, TwoPartsSoldThroughABillAndBothGivenBack) {
    moneytest::Rig r;
    Desk desk;
    r.signInWorkshop(R"(["sell","money","stock"])");
    r.route("GET /shop/sell", moneytest::js(R"({"accounts":["cash","card"],"currencies":["IQD","USD"],"rate":1480})"));
    r.route("POST /shop/sell", [&](const rt::HttpRequest& q) { return mtest::FakeAnswer::json(200, desk.sell(moneytest::bodyOf(q))); });
    for (const char* id : {"501", "502"}) {
        const qint64 n = QByteArray(id).toLongLong();
        r.route((std::string("GET /shop/docs/") + id).c_str(), [&desk, n](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, desk.docs[n]); });
    }
    r.route("POST /shop/docs/501/return",
            [&](const rt::HttpRequest& q) { return mtest::FakeAnswer::json(200, desk.giveBack(501, moneytest::bodyOf(q))); });
    auto& t = r.t;
    const auto& l = moneytest::en();

    // The counter sale, opened by its page name.
    r.open(mer::routePage(u"QuickSaleScreen"));
    t.tap(find::byKey("dj-till-item"));
    t.pumpAndSettle();
    t.tap(find::byKey("dj-till-item"));
    t.pumpAndSettle();
    t.enterText(find::byKey("dj-till-line-name-0"), "Oil filter");
    t.enterText(find::byKey("dj-till-line-qty-0"), "2");
    t.enterText(find::byKey("dj-till-line-price-0"), "9000");
    t.enterText(find::byKey("dj-till-line-name-1"), "Brake pads");
    t.enterText(find::byKey("dj-till-line-price-1"), "30000");
    t.tap(find::byKey("dj-till-all"));
    t.pumpAndSettle();
    t.tap(find::byKey("dj-till-save"));
    t.pumpAndSettle();

    // The bill took the till's place.
    EXPECT_EQ(t.routes().back(), "DeskDocScreen");
    EXPECT_EQ(t.text(find::byKey("dj-doc-title")), l.djKindSale() + " \u2066S-501\u2069");
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("dj-doc-total"), find::text("\u206648,000 IQD\u2069"))));
    EXPECT_DOUBLE_EQ(desk.shelf["Oil filter"], 3);
    EXPECT_DOUBLE_EQ(desk.shelf["Brake pads"], 3);
    EXPECT_FALSE(t.exists(find::byKey("dj-doc-pay")));  // paid in full

    // One filter and the pads come back, the money given back in cash.
    t.tap(find::byKey("dj-doc-back"));
    t.pumpAndSettle();
    t.enterText(find::byKey("dj-back-1-field"), "1");
    t.enterText(find::byKey("dj-back-2-field"), "1");
    t.tap(find::byKey("dj-back-ok"));
    t.pumpAndSettle();
    ASSERT_EQ(r.requests("POST /shop/docs/501/return").size(), 1u);
    const rt::Json sent = moneytest::bodyOf(r.requests("POST /shop/docs/501/return")[0]);
    EXPECT_EQ(sent["qty"].dump(), R"({"1":"1","2":"1"})");
    EXPECT_TRUE(sent["money"].get<bool>());
    EXPECT_EQ(sent["account"].get<std::string>(), "cash");
    EXPECT_DOUBLE_EQ(desk.shelf["Oil filter"], 4);
    EXPECT_DOUBLE_EQ(desk.shelf["Brake pads"], 4);

    // The return bill is shown over the sale, pointing back to it.
    EXPECT_EQ(t.text(find::byKey("dj-doc-title")), l.djKindReturn() + " \u2066R-502\u2069");
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("dj-doc-total"), find::text("\u206639,000 IQD\u2069"))));
    EXPECT_EQ(t.text(find::byKey("dj-doc-ref")), l.djFromDoc("\u2066S-501\u2069"));
    t.back();
    t.pumpAndSettle();
    // The sale, read again after the return, lists the return under it.
    EXPECT_EQ(t.text(find::byKey("dj-doc-title")), l.djKindSale() + " \u2066S-501\u2069");
    EXPECT_TRUE(t.exists(find::byKey("dj-doc-after-502")));
    t.tap(find::byKey("dj-doc-after-502"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("dj-doc-title")), l.djKindReturn() + " \u2066R-502\u2069");
}

}  // namespace sale_return_flow_cases
