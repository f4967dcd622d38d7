// The counter sale and its return, walked as a user does through the pages
// the route table opens: two parts sold from stock through a bill, then both
// given back from the bill page; the stock, the bills and the money agree.
#include "lib/ui/app/route_table.h"
#include "tests/ui/desk/desk_bills_fake.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>
#include <map>

namespace sale_return_flow_cases {

using namespace tk::testing;

// A workshop's desk in memory: parts on the shelf, the bills made from them.
struct Desk {
    std::map<std::string, double> shelf{{"Oil filter", 5}, {"Brake pads", 4}};
    moneytest::BillsFake bills;
    std::map<qint64, rt::Json>& docs = bills.docs;
    Desk() {
        bills.shelf = [this](const rt::Json& name, double change) { shelf[name.get<std::string>()] += change; };
    }
    rt::Json sell(const rt::Json& body) { return bills.sell(body); }
    rt::Json giveBack(qint64 from, const rt::Json& body) { return bills.giveBack(from, body); }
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
    r.open(mer::routePage(mer::QuickSalePage{}));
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
