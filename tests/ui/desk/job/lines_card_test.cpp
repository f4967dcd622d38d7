// The job's parts and labour: how each line reads with and without money,
// a closed job, adding labour and stock items, changing and taking off a
// line, and the stock item picker.
#include "lib/core/desk/job_forms.h"
#include "lib/ui/app/route_table.h"
#include "tests/ui/desk/job/job_rig.h"

#include <gtest/gtest.h>

namespace lines_card_test {

using namespace tk::testing;
using djtest::js;

// The first read of the job. The tests leave its answer as it was at the start, so what the card
// shows after a write comes from the write's own answer.
const char* kCard = "GET /shop/jobs/5/card";
const char* kAdd = "POST /shop/jobs/5/lines";
// The left-to-right isolate and the mark that closes it, expected around each figure in a line.
const QChar kLri(0x2066), kPdi(0x2069);

// An open job whose own technician is 4, which is where the `technician_id` in the bodies below
// comes from. It carries no `money`, so a test that wants prices adds it through `extra`, which
// must start with a comma.
std::string job(const char* extra) {
    return std::string(R"({"id": 5, "no": "J-5", "status": "working", "open": true, "currency": "IQD",
        "car": {"id": 31, "label": "Camry"}, "technician": {"id": 4, "name": "Sami"},
        "techs": [{"id": 4, "name": "Sami"}, {"id": 6, "name": "Karim"}])") + extra + "}";
}

struct Lines {
    djtest::Rig r;
    // The default rights include money and cost, so where prices are missing in a test below, it
    // is the job's answer that left them out and not the member's rights.
    explicit Lines(const std::string& answer, std::vector<const char*> may = {"jobs", "money", "cost"}) {
        r.start(std::move(may));
        r.route(kCard, mtest::FakeAnswer::json(200, js(answer.c_str())));
        r.show(mer::routePage(mer::PlaceJobPage{.id = 5}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    // The texts inside the row with this key, in order. A row that isn't there gives an empty
    // list, so check the size before indexing where the row may be missing.
    QStringList texts(const char* key) {
        QStringList out;
        const Finder f = find::descendant(find::byKey(QString::fromLatin1(key)), find::byType<tk::Text>());
        // Stops at the first gap and reads six at most, so a seventh text in a row would go
        // unseen.
        for (int i = 0; i < 6; ++i) {
            if (!t().exists(f.at(i))) break;
            out << t().text(f.at(i));
        }
        return out;
    }
};

TEST(JobLinesCard, LinesReadWithAndWithoutMoney) {
    const auto& l = djtest::en();
    // The first line is complete: 1.5 × 2,500 = 3,750. The second has no price but a cost, so it
    // can show both warnings.
    const char* lines = R"(, "lines": [
        {"id": 1, "kind": "part", "name": "Pads", "qty": 1.5, "price": 2500, "total": 3750, "technician": "Sami"},
        {"id": 2, "kind": "labor", "name": "Fitting", "qty": 2, "noPrice": true, "belowCost": true, "cost": 1000}])";
    {
        Lines s(job((std::string(lines) + R"(, "money": {"total": 3750})").c_str()));
        const QStringList one = s.texts("dj-line-1");
        ASSERT_GE(one.size(), 3);
        EXPECT_EQ(one[0], QStringLiteral("Pads · ") + l.wsPart());
        // The quantity, the price and the total each sit in their own isolate, so that the sum
        // keeps its order in right-to-left text.
        EXPECT_EQ(one[1], kLri + QStringLiteral("1.5") + kPdi + QStringLiteral(" × ") + kLri + QStringLiteral("2,500 IQD") + kPdi +
                              QStringLiteral(" = ") + kLri + QStringLiteral("3,750 IQD") + kPdi);
        EXPECT_EQ(one[2], QStringLiteral("Sami"));
        const QStringList two = s.texts("dj-line-2");
        EXPECT_EQ(two[0], QStringLiteral("Fitting · ") + l.djLabor());
        // A dash stands where the price would be, so the missing price isn't read as zero.
        EXPECT_TRUE(two[1].contains(QStringLiteral("—")));
        EXPECT_TRUE(two.contains(l.djNoPrice()));
        EXPECT_TRUE(two.contains(l.djBelowCost(kLri + QStringLiteral("1,000 IQD") + kPdi)));
    }
    {
        // The same lines, prices included, but without the job's `money` part. That alone takes
        // the figures away, leaving "× 1.5".
        Lines s(job(lines));  // no money part
        EXPECT_EQ(s.texts("dj-line-1")[1], QStringLiteral("× ") + kLri + QStringLiteral("1.5") + kPdi);
        const QStringList two = s.texts("dj-line-2");
        EXPECT_FALSE(two.contains(l.djNoPrice()));
        // The warning about cost stays without the money part, while the one about a missing price
        // goes with the prices.
        EXPECT_TRUE(two.contains(l.djBelowCost(kLri + QStringLiteral("1,000 IQD") + kPdi)));
    }
    {
        Lines s(job(R"(, "open": false, "lines": [{"id": 1, "name": "Pads"}])"));
        EXPECT_FALSE(s.t().exists(find::byKey("dj-add-part")));
        // The row of a closed job has no tap handler at all, so its sheet can't be opened to
        // change it.
        EXPECT_FALSE(s.t().widget<tk::GestureDetector>(find::byKey("dj-line-1")).args.onTap);
    }
    {
        Lines s(job(""));
        EXPECT_TRUE(s.t().exists(find::text(l.djNoLines())));
    }
}

TEST(JobLinesCard, AddingLabourAndAStockItem) {
    const auto& l = djtest::en();
    // A total of zero still counts as having money, so the sheet offers a price.
    Lines s(job(R"(, "money": {"total": 0})"));
    s.r.route(kAdd, mtest::FakeAnswer::json(200, js(job(R"(, "lines": [{"id": 9, "name": "Oil change", "kind": "labor"}])").c_str())));
    s.t().tap(find::byKey("dj-add-labor"));
    s.t().pumpAndSettle();
    EXPECT_EQ(s.t().selected(find::byKey("dj-kind-labor")), true);
    s.t().tap(find::byKey("dj-line-ok"));
    s.t().pumpAndSettle();
    EXPECT_EQ(s.t().snackText(), l.djWhatNeeded());
    s.t().enterText(find::byKey("dj-line-name"), " Oil change ");
    // The quantity starts filled in, so it has to be emptied to reach its own message; the stock
    // item below is sent with "1" though nobody types it.
    s.t().enterText(find::byKey("dj-line-qty-field"), "");
    s.t().tap(find::byKey("dj-line-ok"));
    s.t().pumpAndSettle();
    EXPECT_EQ(s.t().snackText(), l.djQtyNeeded());
    s.t().enterText(find::byKey("dj-line-qty-field"), "1");
    s.t().enterText(find::byKey("dj-line-price-field"), "15000");
    s.t().tap(find::byKey("dj-line-ok"));
    s.t().pumpAndSettle();
    ASSERT_EQ(s.r.requests(kAdd).size(), 1u);
    // Figures go out as the text that was typed, and the name is trimmed. The queue's own key is
    // taken out before comparing, since its value isn't what is tested here.
    EXPECT_EQ(djtest::sentBody(s.r.requests(kAdd)[0]), js(R"({"kind": "labor", "name": "Oil change", "technician_id": 4, "qty": "1", "price": "15000"})"));
    EXPECT_TRUE(s.t().exists(find::byKey("dj-line-9")));

    // A stock item of kind labour: no name, no chips, no cost; a blank price is left to the shop.
    s.r.route("GET /shop/pick/items", mtest::FakeAnswer::json(200, js(R"({"data": [
        {"id": 70, "kind": "labor", "name": "Wheel alignment", "price": 20000},
        {"id": 71, "kind": "part", "name": "Filter", "brand": "Denso", "qty": 3, "place": "A-2", "price": 8000}]})")));
    s.t().tap(find::byKey("dj-add-part"));
    s.t().pumpAndSettle();
    // A search of spaces sends nothing, and the row for a part that isn't in stock is offered only
    // after a real search.
    s.t().enterText(find::byKey("dj-item-q"), "  ");
    s.t().tap(find::byKey("dj-item-find"));
    s.t().pumpAndSettle();
    EXPECT_TRUE(s.r.requests("GET /shop/pick/items").empty());
    EXPECT_FALSE(s.t().exists(find::byKey("dj-item-free")));
    s.t().enterText(find::byKey("dj-item-q"), "wheel");
    // Submitting from the keyboard has to search just as the button does.
    s.t().submit(find::byKey("dj-item-q"));
    s.t().pumpAndSettle();
    EXPECT_TRUE(s.t().text(find::descendant(find::byKey("dj-item-71"), find::byType<tk::Text>()).at(1)).contains(QStringLiteral("Denso")));
    EXPECT_TRUE(s.t().exists(find::byKey("dj-item-free")));
    s.t().tap(find::byKey("dj-item-70"));
    s.t().pumpAndSettle();
    EXPECT_FALSE(s.t().exists(find::byKey("dj-line-name")));
    EXPECT_FALSE(s.t().exists(find::byKey("dj-kind-part")));
    EXPECT_FALSE(s.t().exists(find::byKey("dj-line-cost")));
    EXPECT_TRUE(s.t().exists(find::byKey("dj-line-tech")));
    s.t().tap(find::byKey("dj-line-ok"));
    s.t().pumpAndSettle();
    ASSERT_EQ(s.r.requests(kAdd).size(), 2u);
    // The sheet was opened by adding a part, yet the kind follows the item picked, which is
    // labour. The item's price of 20000 isn't filled in or sent.
    EXPECT_EQ(djtest::sentBody(s.r.requests(kAdd)[1]), js(R"({"kind": "labor", "item_id": 70, "technician_id": 4, "qty": "1"})"));
}

TEST(JobLinesCard, ChangingAndTakingOffALine) {
    const char* one = R"(, "money": {"total": 1}, "lines": [{"id": 1, "kind": "part", "name": "Pads", "qty": 2, "price": 2500, "cost": 1200, "ownCost": true}])";
    Lines s(job(one));
    s.r.route("POST /shop/jobs/5/lines/1", mtest::FakeAnswer::json(200, js(job(one).c_str())));
    s.t().tap(find::byKey("dj-line-1"));
    s.t().pumpAndSettle();
    EXPECT_EQ(s.t().controller(find::byKey("dj-line-qty-field"))->text(), QStringLiteral("2"));
    // The field holds bare digits, "2500", where the row would read "2,500 IQD": it is text to
    // edit and send back.
    EXPECT_EQ(s.t().controller(find::byKey("dj-line-price-field"))->text(), QStringLiteral("2500"));
    EXPECT_EQ(s.t().controller(find::byKey("dj-line-cost-field"))->text(), QStringLiteral("1200"));
    // This line is a part, and the choice of technician belongs to labour.
    EXPECT_FALSE(s.t().exists(find::byKey("dj-line-tech")));
    s.t().enterText(find::byKey("dj-line-price-field"), "");
    s.t().enterText(find::byKey("dj-line-cost-field"), "");
    s.t().tap(find::byKey("dj-line-ok"));
    s.t().pumpAndSettle();
    ASSERT_EQ(s.r.requests("POST /shop/jobs/5/lines/1").size(), 1u);
    // The two emptied fields differ: an empty price is sent as "", an empty cost is left out. The
    // kind and the name aren't sent for a line that already exists.
    EXPECT_EQ(djtest::sentBody(s.r.requests("POST /shop/jobs/5/lines/1")[0]), js(R"({"qty": "2", "price": ""})"));

    s.r.route("DELETE /shop/jobs/5/lines/1", mtest::FakeAnswer::json(200, js(job(R"(, "money": {"total": 0})").c_str())));
    // The refusal comes first, so the line must still be there to open a second time, and the
    // single delete counted afterwards belongs to the "yes".
    for (const char* answer : {"confirm-no", "confirm-yes"}) {
        s.t().tap(find::byKey("dj-line-1"));
        s.t().pumpAndSettle();
        s.t().tap(find::byKey("dj-line-drop"));
        s.t().pumpAndSettle();
        EXPECT_TRUE(s.t().exists(find::textContaining(QStringLiteral("“Pads”"))));
        s.t().tap(find::byKey(answer));
        s.t().pumpAndSettle();
    }
    EXPECT_EQ(s.r.requests("DELETE /shop/jobs/5/lines/1").size(), 1u);
    EXPECT_FALSE(s.t().exists(find::byKey("dj-line-1")));
}

// Checks the body and the fault directly, without a screen, so each rule can be tried with drafts
// the sheet would be slow to reach.
TEST(LineBody, KeysByKindMoneyAndCost) {
    struct Case {
        const char* what;
        mer::LineDraft d;
        const char* body;
    };
    // A blank price on a new line is left out, so the shop can fill it in, but on a changed line
    // it is sent as "". A price of 5 is dropped when money wasn't shown. Members not named keep
    // their defaults: a new line of kind part.
    const Case cases[] = {
        {"new typed part", {.name = " Belt ", .qty = "2", .price = " ", .cost = "900", .moneyShown = true, .costShown = true},
         R"({"kind": "part", "name": "Belt", "qty": "2", "cost": "900"})"},
        {"no money shown", {.name = "Belt", .qty = "1", .price = "5", .moneyShown = false}, R"({"kind": "part", "name": "Belt", "qty": "1"})"},
        {"changed, price emptied", {.isNew = false, .qty = "1.5", .price = "", .cost = "", .moneyShown = true, .costShown = true},
         R"({"qty": "1.5", "price": ""})"},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::lineBody(c.d), js(c.body)) << c.what;
    // A missing quantity and a missing name give different faults, and an item's id stands in for
    // the name.
    EXPECT_EQ(mer::lineFault({.name = "x", .qty = "  "}), mer::LineFault::qty);
    EXPECT_EQ(mer::lineFault({.name = " ", .qty = "1"}), mer::LineFault::what);
    EXPECT_EQ(mer::lineFault({.itemId = 3, .qty = "1"}), mer::LineFault::none);
}

}  // namespace lines_card_test
