// The overlay of queued writes on desk answers, kind by kind, and the answers
// of queued writes.
#include "desk_fixture.h"

#include "lib/core/desk/offline/desk_kinds.h"
#include "runtime/time.h"

#include <algorithm>

using namespace desktest;
using mer::DeskQueuedWrite;
using mer::deskAmount;

// Queued bodies may hold typed text, so amounts are read leniently here. Commas are dropped
// wherever they stand, which makes "1,5" into 15, whereas saleAmount reads "12,5" as 0.
TEST(DeskAmount, Cases) {
    // A whole amount comes back as a JSON integer and one with a fraction as a floating number.
    EXPECT_EQ(deskAmount(rt::fromQString(QStringLiteral("١٢٬٥٠٠"))), rt::Json(12500));
    EXPECT_EQ(deskAmount(rt::fromQString(QStringLiteral("۱۲٫۵"))), rt::Json(12.5));
    EXPECT_EQ(deskAmount(rt::Json("1,250.50")), rt::Json(1250.5));
    EXPECT_EQ(deskAmount(rt::Json(" 7 ")), rt::Json(7));
    EXPECT_EQ(deskAmount(rt::Json("1,5")), rt::Json(15));
    EXPECT_EQ(deskAmount(rt::Json(3)), rt::Json(3));
    EXPECT_EQ(deskAmount(rt::Json(2.5)), rt::Json(2.5));
    // The minus sign is accepted here, and the number type is checked because a whole amount must
    // not turn into -4.0 in an answer.
    EXPECT_TRUE(deskAmount(rt::Json("-4"))->is_number_integer());
    // No amount is reported as an empty optional and not as 0, so a caller can tell "not given"
    // from "free". Booleans, hex text and the named special numbers all count as not given.
    for (const rt::Json& none : {rt::Json(""), rt::Json("word"), rt::Json(true), rt::Json(nullptr), rt::Json("0x10"),
                                 rt::Json("NaN"), rt::Json("Infinity")})
        EXPECT_FALSE(deskAmount(none)) << none.dump();
}

// Hands one hand-made write at a time to the overlay and compares the page it gives with the
// expected JSON. The write skips the queue, so each test chooses its own kind, path and temporary
// id.
class DeskOverlay : public DeskFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the next line already uses desk.
        DeskFixture::SetUp();
        desk->items();  // loads the workshop's state
    }
    // A write as the queue holds it.
    DeskQueuedWrite out(const char* kind, const char* method, const char* path, const char* body, std::optional<qint64> temp = {}) {
        // The kind is set by hand and not worked out from the path, so the two must match in each
        // test. The time comes from the test clock, which lets G put the same time into the
        // expected JSON. A write that creates something carries a negative temporary id in temp.
        DeskQueuedWrite w;
        w.id = QStringLiteral("w");
        w.kind = QString::fromLatin1(kind);
        w.method = QString::fromLatin1(method);
        w.path = QString::fromLatin1(path);
        w.body = J(body);
        w.at = clock.now();
        w.temp = temp;
        return w;
    }
    // An answer of nullopt means there is no page to start from. The result is then either a page
    // built from the write alone or nothing, so tests dereference it just where a page is
    // expected.
    std::optional<rt::Json> apply(const DeskQueuedWrite& w, const char* path, std::optional<rt::Json> answer,
                                  mer::DeskQuery query = {}) {
        return mer::deskOverlay(desk->look(), w, QString::fromLatin1(path), query, std::move(answer));
    }
    // Golden JSON with @AT (the write's time), @TODAY and @HM put in.
    rt::Json G(const char* text) {
        // The marks are replaced in the text before it is parsed, so they also work inside a
        // longer value. @HM is a fixed 10:00 and therefore depends on the hour the fixture's clock
        // shows.
        QString t = QString::fromUtf8(text);
        t.replace(QStringLiteral("@AT"), rt::isoUtcFull(clock.now()));
        t.replace(QStringLiteral("@TODAY"), rt::localDay(clock.now()));
        t.replace(QStringLiteral("@HM"), QStringLiteral("10:00"));
        t.replace(QStringLiteral("@MARK"), QStringLiteral("(مؤقت)"));
        return rt::parseJson(t);
    }
};

TEST_F(DeskOverlay, JobTake) {
    // The body has a phone but no name. The card then uses the phone as the customer's name, while
    // the list row further down leaves the name null.
    const auto w = out("job.take", "POST", "/shop/jobs",
                       R"({"car":"Kia Rio","plate":"12 A","car_id":4,"year":2015,"km":9000,"fuel":"half",
                           "complaint":"noise","belongings":"jack","phone":"0770"})", -1001);
    // The server cannot know a job with a temporary id, so the whole card is built from the queued
    // body. The label joins the car and the plate, and the lists and sums start out empty or at 0.
    EXPECT_EQ(*apply(w, "/shop/jobs/-1001/card", std::nullopt), G(R"({"id":-1001,"no":"W-مؤقت","status":"waiting",
        "statusAt":"@AT","open":true,"currency":"IQD","pending":true,
        "car":{"id":4,"name":"Kia Rio","label":"Kia Rio · 12 A","plate":"12 A","year":2015,"km":9000},
        "km":9000,"fuel":"half","complaint":"noise","belongings":"jack","createdAt":"@AT",
        "lines":[],"photos":[],"codes":[],"before":[],"techs":[],"categories":[],"sure":[],
        "customer":{"id":null,"name":"0770","phone":"0770"},
        "money":{"discount":0,"total":0,"paid":0,"left":0,"balance":{},"payments":[],"accounts":["cash"],"after":[]}})"));
    // The new job goes in front of the existing rows, and it is added even though the query asks
    // for delivered jobs and this one is waiting.
    EXPECT_EQ(*apply(w, "/shop/jobs", J(R"({"data":[{"id":3}]})"), {{"status", "delivered"}}),
              G(R"({"data":[{"id":-1001,"no":"W-مؤقت","status":"waiting","name":null,"phone":"0770","car":"Kia Rio · 12 A",
                   "km":9000,"complaint":"noise","mine":false,"late":false,"pending":true},{"id":3}]})"));
    // When an answer is already there for this id, the write does not replace it.
    EXPECT_EQ(*apply(w, "/shop/jobs/-1001/card", J(R"({"id":1})")), J(R"({"id":1})"));
    // Another temporary id is not this write's job, so there is still no page.
    EXPECT_FALSE(apply(w, "/shop/jobs/-1002/card", std::nullopt));
    // With neither name nor phone the card has no customer key at all, and with no car name the
    // label is just the separator and the plate.
    const auto bare = out("job.take", "POST", "/shop/jobs", R"({"plate":"9"})", -1002);
    const auto card = *apply(bare, "/shop/jobs/-1002/card", std::nullopt);
    EXPECT_EQ(card["car"]["label"], " · 9");
    EXPECT_FALSE(card.contains("customer"));
}

TEST_F(DeskOverlay, JobFieldEditsAndStatus) {
    const rt::Json card = J(R"({"id":12,"status":"waiting","open":true,"techs":[{"id":3,"name":"Ali"}],
                                "money":{"total":0}})");
    // The request's waiting_for becomes waitingFor on the page. A null that was sent is carried
    // over as null, so it can clear a value and is not taken for a missing one.
    EXPECT_EQ(*apply(out("job.notes", "POST", "/shop/jobs/12/notes", R"({"found":"leak","waiting_for":null})"),
                     "/shop/jobs/12/card", card),
              G(R"({"id":12,"status":"waiting","open":true,"techs":[{"id":3,"name":"Ali"}],"money":{"total":0},
                   "found":"leak","waitingFor":null})"));
    // The body holds just the technician's id; the name is looked up in the card's own techs list.
    EXPECT_EQ((*apply(out("job.details", "POST", "/shop/jobs/12/details", R"({"technician_id":3})"), "/shop/jobs/12/card",
                      card))["technician"],
              J(R"({"id":3,"name":"Ali"})"));
    // Id 8 is not in that list, so the technician becomes null and no entry without a name is
    // shown.
    EXPECT_TRUE((*apply(out("job.details", "POST", "/shop/jobs/12/details", R"({"technician_id":8})"),
                        "/shop/jobs/12/card", card))["technician"]
                    .is_null());
    // Asking for approval stamps the time of the write into money. A job already being worked on
    // keeps its status.
    auto asked = *apply(out("job.ask", "POST", "/shop/jobs/12/ask", "{}"), "/shop/jobs/12/card",
                        J(R"({"status":"working","money":{}})"));
    EXPECT_EQ(asked, G(R"({"status":"working","money":{"askedAt":"@AT"}})"));
    // Delivering also closes the card, so open turns false there. The list row gets the new status
    // and nothing else: its open flag stays true in the expected answer.
    const auto status = out("job.status", "POST", "/shop/jobs/12/status", R"({"to":"delivered"})");
    EXPECT_EQ(*apply(status, "/shop/jobs/12/card", card),
              J(R"({"id":12,"status":"delivered","open":false,"techs":[{"id":3,"name":"Ali"}],"money":{"total":0}})"));
    EXPECT_EQ(*apply(status, "/shop/jobs", J(R"({"data":[{"id":12,"status":"waiting","open":true},{"id":13}]})")),
              J(R"({"data":[{"id":12,"status":"delivered","open":true},{"id":13}]})"));
    // The path carries job 12, so the card of job 13 comes back unchanged.
    EXPECT_EQ(*apply(status, "/shop/jobs/13/card", card), card);
    // A status change alone does not hold enough to build a card, unlike the taking of a job.
    EXPECT_FALSE(apply(status, "/shop/jobs/12/card", std::nullopt));
    // With off set, the reminder time is put to null in place of the time of the write.
    EXPECT_EQ((*apply(out("job.reminded", "POST", "/shop/jobs/12/reminded", R"({"off":true})"), "/shop/jobs/12/card",
                      card))["remindedAt"],
              nullptr);
}

TEST_F(DeskOverlay, JobLinesAndMoney) {
    // The stored item index is where a line that names just an item_id gets its name, kind and
    // price from; without this entry the next lines could not show "Filter" at 7.
    run(kv.setJson(*desk->keyOf(QStringLiteral("idx.items")), J(R"({"5":{"id":5,"kind":"part","name":"Filter","price":7}})")));
    const rt::Json card = J(R"({"id":12,"lines":[{"id":1,"total":100,"qty":1,"price":100}],
                                "money":{"discount":30,"paid":20,"total":100,"left":80}})");
    // The quantity is a typed Arabic 3, so this line costs 3 x 7 = 21.
    const auto line = out("job.line", "POST", "/shop/jobs/12/lines",
                          R"({"qty":"٣","item_id":5})", -1003);
    // The sums are worked out again from the lines: 100 + 21 = 121, less the discount of 30 gives
    // 91, and less the 20 paid leaves 71.
    EXPECT_EQ(*apply(line, "/shop/jobs/12/card", card),
              J(R"({"id":12,"lines":[{"id":1,"total":100,"qty":1,"price":100},
                    {"id":-1003,"kind":"part","name":"Filter @MARK","itemId":5,"qty":3,"pending":true,
                     "price":7,"total":21,"noPrice":false}],
                   "money":{"discount":30,"paid":20,"total":91,"left":71}})"));
    // The line's item is taken off the stock answers.
    EXPECT_EQ(*apply(line, "/shop/items", J(R"({"data":[{"id":5,"qty":10},{"id":6,"qty":1}]})")),
              J(R"({"data":[{"id":5,"qty":7},{"id":6,"qty":1}]})"));
    // The single item page follows the same rule as the list: 10 in stock less 3 on the line gives
    // 7.
    EXPECT_EQ(*apply(line, "/shop/items/5", J(R"({"id":5,"qty":10})")), J(R"({"id":5,"qty":7})"));
    // A line without an item takes its name from the body and a quantity of 1 when none is given.
    // A price of 0 is kept but flagged as noPrice.
    const auto free = out("job.line", "POST", "/shop/jobs/12/lines", R"({"name":"check","price":"0"})", -1004);
    const auto withFree = *apply(free, "/shop/jobs/12/card", card);
    EXPECT_EQ(withFree["lines"][1], J(R"({"id":-1004,"kind":"part","name":"check @MARK","itemId":null,"qty":1,
                                        "pending":true,"price":0,"total":0,"noPrice":true})"));
    // With no price given the key is left out, and the line adds nothing to the sum: 100 + 0 - 30
    // = 70.
    const auto noPrice = *apply(out("job.line", "POST", "/shop/jobs/12/lines", R"({"name":"x"})", -1005),
                                "/shop/jobs/12/card", card);
    EXPECT_FALSE(noPrice["lines"][1].contains("price"));
    EXPECT_EQ(noPrice["money"]["total"], 70);

    // The body changes the price alone, so the quantity of 1 is kept. The line becomes 50, the
    // total 50 - 30 = 20, and the 20 already paid leaves 0.
    const auto reline = out("job.reline", "POST", "/shop/jobs/12/lines/1", R"({"price":50})");
    EXPECT_EQ(*apply(reline, "/shop/jobs/12/card", card),
              J(R"({"id":12,"lines":[{"id":1,"total":50,"qty":1,"price":50}],
                   "money":{"discount":30,"paid":20,"total":20,"left":0}})"));
    // With no lines left the total stops at 0 and does not fall to -30. What is left may go below
    // zero, so the 20 already paid shows as -20.
    const auto drop = out("job.dropline", "DELETE", "/shop/jobs/12/lines/1", "{}");
    EXPECT_EQ(*apply(drop, "/shop/jobs/12/card", card),
              J(R"({"id":12,"lines":[],"money":{"discount":30,"paid":20,"total":0,"left":-20}})"));
    // Two queued lines add two rows in queue order.
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/lines"), J(R"({"name":"a","price":1})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/lines"), J(R"({"name":"b","price":2})"));
    // This goes through the real queue and not through apply, so the second write is laid over the
    // page the first one has already changed.
    const auto both = *desk->overlay(QStringLiteral("/shop/jobs/12/card"), {}, card);
    ASSERT_EQ(both["lines"].size(), 3u);
    EXPECT_EQ(both["lines"][1]["name"], "a (مؤقت)");
    EXPECT_EQ(both["lines"][2]["name"], "b (مؤقت)");
}

TEST_F(DeskOverlay, BillWrites) {
    // The amount is a typed text and is added as a number: 100 + 250 = 350 paid.
    const auto pay = out("doc.pay", "POST", "/shop/docs/41/pay", R"({"amount":"250","note":"cash"})", -1006);
    // On a bill where money goes out, the payment is listed as -250 while paid still grows by 250.
    // The total of 1000 less 350 leaves 650.
    EXPECT_EQ(*apply(pay, "/shop/docs/41", J(R"({"id":41,"moneyOut":true,"status":"done","lines":[{"total":1000}],
                                               "discount":0,"paid":100,"payments":[]})")),
              G(R"({"id":41,"moneyOut":true,"status":"done","lines":[{"total":1000}],"discount":0,"paid":350,
                   "payments":[{"id":-1006,"day":"@TODAY","account":"cash","amount":-250,"pending":true}],
                   "total":1000,"left":650})"));
    // The row's own left is lowered, 400 - 250 = 150. A null left stays null and is not counted
    // from 0, and bill 2 is not touched.
    EXPECT_EQ(*apply(pay, "/shop/docs", J(R"({"data":[{"id":41,"left":400},{"id":41,"left":null},{"id":2,"left":5}]})")),
              J(R"({"data":[{"id":41,"left":150},{"id":41,"left":null},{"id":2,"left":5}]})"));
    // The path for bills also reaches the job card with the same id. There the sums sit inside
    // money, and without moneyOut the payment is listed as a positive 250.
    EXPECT_EQ(*apply(pay, "/shop/jobs/41/card", J(R"({"lines":[{"total":1000}],"money":{"paid":0,"discount":0}})")),
              G(R"({"lines":[{"total":1000}],"money":{"paid":250,"discount":0,
                   "payments":[{"id":-1006,"day":"@TODAY","account":"cash","amount":250,"pending":true}],
                   "total":1000,"left":750}})"));
    // The till row takes its currency from the page, here USD. As no cash account is listed yet,
    // one is added with 0 before and 250 now.
    EXPECT_EQ(*apply(pay, "/shop/cash", J(R"({"isToday":true,"currency":"USD","rows":[],"accounts":[]})")),
              G(R"({"isToday":true,"currency":"USD","rows":[{"id":-1006,"at":"@AT","time":"@HM","kind":"doc","account":"cash",
                   "currency":"USD","amount":250,"way":1,"note":"cash @MARK","voided":false,"pending":true}],
                   "accounts":[{"account":"cash","currency":"USD","now":250,"before":0}]})"));
    // A page for another day must not show today's payment. Either sign is enough: isToday being
    // false, or a past day in the query as on the next line.
    EXPECT_EQ(*apply(pay, "/shop/cash", J(R"({"isToday":false,"rows":[]})")), J(R"({"isToday":false,"rows":[]})"));
    EXPECT_EQ(*apply(pay, "/shop/cash", J(R"({"rows":[]})"), {{"day", "2020-01-01"}}), J(R"({"rows":[]})"));
    // Cancelling keeps the total and the paid sum on a bill but clears what is left and withdraws
    // the right to cancel again.
    const auto cancel = out("doc.cancel", "POST", "/shop/docs/41/cancel", "{}");
    EXPECT_EQ(*apply(cancel, "/shop/docs/41", J(R"({"status":"done","total":9,"paid":2,"left":7})")),
              J(R"({"status":"cancelled","total":9,"paid":2,"left":null,"mayCancel":false})"));
    // On the job card the same write closes the job instead of setting mayCancel.
    EXPECT_EQ(*apply(cancel, "/shop/jobs/41/card", J(R"({"status":"ready","open":true})")),
              J(R"({"status":"cancelled","open":false})"));
    // A discount of 2000 on lines worth 1000 stops the total at 0, and the 100 already paid then
    // leaves -100.
    const auto discount = out("doc.discount", "POST", "/shop/docs/41/discount", R"({"discount":"2,000"})");
    EXPECT_EQ(*apply(discount, "/shop/docs/41", J(R"({"lines":[{"total":1000}],"paid":100})")),
              J(R"({"lines":[{"total":1000}],"paid":100,"discount":2000,"total":0,"left":-100})"));
}

TEST_F(DeskOverlay, SalesPurchasesAndTill) {
    // The sale lines below name the item by id, so its name and price must come from this index.
    run(kv.setJson(*desk->keyOf(QStringLiteral("idx.items")),
                   J(R"({"5":{"id":5,"kind":"part","name":"Filter","price":7,"cost":4}})")));
    // The item gives 2 x 7 = 14 and the labour, with no quantity, 1 x 10 = 10. That is 24, less
    // the discount of 4 makes 20. The 100 handed over is more than that.
    const char* body = R"({"lines":[{"item_id":5,"qty":2},{"name":"labour","kind":"labor","price":10}],
                           "discount":4,"paid":100,"name":"Omar","account":"card"})";
    const auto sale = out("sale", "POST", "/shop/sell", body, -1007);
    // The queued sale holds enough to build its whole page. Just 20 of the 100 handed over is
    // booked as paid, so nothing is left and the payment also shows 20.
    EXPECT_EQ(*apply(sale, "/shop/docs/-1007", std::nullopt),
              G(R"({"id":-1007,"no":"S-مؤقت","kind":"sale","status":"done","currency":"IQD","at":"@AT","name":"Omar",
                   "total":20,"left":0,"closed":true,"pending":true,"job":false,
                   "contact":{"id":null,"name":"Omar","phone":null,"kind":"customer"},"note":null,
                   "lines":[{"id":null,"kind":"part","name":"Filter","qty":2,"price":7,"total":14,"itemId":5,"pending":true},
                            {"id":null,"kind":"labor","name":"labour","qty":1,"price":10,"total":10,"itemId":null,"pending":true}],
                   "discount":4,"paid":20,
                   "payments":[{"id":null,"day":"@TODAY","account":"card","amount":20,"pending":true}],
                   "after":[],"moneyOut":false,"mayReturn":false,"mayCancel":false,"accounts":["cash"]})"));
    EXPECT_EQ((*apply(sale, "/shop/docs", J(R"({"data":[]})")))["data"][0]["no"], "S-مؤقت");
    // A list narrowed by the search text "x" does not get the new sale added.
    EXPECT_EQ(*apply(sale, "/shop/docs", J(R"({"data":[]})"), {{"q", "x"}}), J(R"({"data":[]})"));
    // Selling lowers the stock, 3 - 2 = 1, and the purchase below raises it by the same path of
    // item ids, 3 + 2 = 5.
    EXPECT_EQ(*apply(sale, "/shop/items", J(R"({"data":[{"id":5,"qty":3}]})")), J(R"({"data":[{"id":5,"qty":1}]})"));
    EXPECT_EQ((*apply(sale, "/shop/cash", J(R"({"isToday":true})")))["rows"][0]["way"], 1);

    const auto purchase = out("purchase", "POST", "/shop/purchases", R"({"lines":[{"item_id":5,"qty":2}],"paid":3})", -1008);
    // Unlike a sale, a queued purchase builds no page of its own, so without an answer there is
    // still none.
    EXPECT_FALSE(apply(purchase, "/shop/docs/-1008", std::nullopt));
    // The kind in the query is respected, so a purchase stays out of a list of sales.
    EXPECT_EQ(*apply(purchase, "/shop/docs", J(R"({"data":[]})"), {{"kind", "sale"}}), J(R"({"data":[]})"));
    EXPECT_EQ(*apply(purchase, "/shop/items/5", J(R"({"qty":3})")), J(R"({"qty":5})"));
    // Till amounts stay positive and the direction is kept apart from them: the row shows 3 while
    // the account falls from 10 to 7.
    const auto cash = *apply(purchase, "/shop/cash", J(R"({"accounts":[{"account":"cash","currency":"IQD","now":10}]})"));
    EXPECT_EQ(cash["rows"][0]["amount"], 3);
    EXPECT_EQ(cash["rows"][0]["doc"], J(R"({"id":-1008,"no":"P-مؤقت","kind":"purchase"})"));
    EXPECT_EQ(cash["accounts"][0]["now"], 7);

    // An expense goes out with way -1, so 10 - 5 = 5. No note was typed, which leaves the
    // temporary mark alone as the note.
    const auto expense = out("till.write", "POST", "/shop/cash", R"({"kind":"expense","category":"rent","amount":"5"})", -1009);
    EXPECT_EQ(*apply(expense, "/shop/cash", J(R"({"accounts":[{"account":"cash","currency":"IQD","now":10}]})")),
              G(R"({"accounts":[{"account":"cash","currency":"IQD","now":5}],
                   "rows":[{"id":-1009,"at":"@AT","time":"@HM","kind":"expense","category":"rent","account":"cash",
                   "currency":"IQD","amount":5,"way":-1,"note":"@MARK","voided":false,"pending":true}]})"));
    // Closing takes the account's 10 as expected, so a count of 8 gives a difference of -2. An
    // earlier IQD closing is replaced by the new one at the end of the list, the USD one stays,
    // and the account's own sum does not move.
    const auto close = out("till.close", "POST", "/shop/cash/close", R"({"counted":8,"note":"ok"})");
    EXPECT_EQ(*apply(close, "/shop/cash", J(R"({"accounts":[{"account":"cash","currency":"IQD","now":10}],
                                               "closings":[{"currency":"IQD","counted":1},{"currency":"USD"}]})")),
              J(R"({"accounts":[{"account":"cash","currency":"IQD","now":10}],
                   "closings":[{"currency":"USD"},{"currency":"IQD","expected":10,"counted":8,"difference":-2,
                   "note":"ok @MARK","pending":true}]})"));
    // Voiding turns the row's effect round: 4 had gone out, so 10 + 4 = 14. The row stays in the
    // list, marked as voided.
    const auto voided = out("till.void", "POST", "/shop/cash/3/void", "{}");
    EXPECT_EQ(*apply(voided, "/shop/cash", J(R"({"rows":[{"id":3,"account":"cash","currency":"IQD","amount":4,"way":-1}],
                                                "accounts":[{"account":"cash","currency":"IQD","now":10}]})")),
              J(R"({"rows":[{"id":3,"account":"cash","currency":"IQD","amount":4,"way":-1,"voided":true}],
                   "accounts":[{"account":"cash","currency":"IQD","now":14}]})"));
    // A row already voided changes nothing, otherwise its amount would be taken back a second
    // time.
    const rt::Json done = J(R"({"rows":[{"id":3,"voided":true,"amount":4,"way":1}],"accounts":[]})");
    EXPECT_EQ(*apply(voided, "/shop/cash", done), done);
}

TEST_F(DeskOverlay, ContactWrites) {
    const auto supplier = out("contact.new", "POST", "/shop/contacts", R"({"kind":"supplier","name":"Parts Co","phone":"0780"})", -1010);
    // The contact's page is built from the body, with retail as the price level when none was sent
    // and empty lists for what a new contact cannot have yet.
    EXPECT_EQ(*apply(supplier, "/shop/contacts/-1010", std::nullopt),
              J(R"({"id":-1010,"kind":"supplier","name":"Parts Co @MARK","phone":"0780","price":"retail","note":null,
                   "active":true,"pending":true,"balance":{},"cars":[],"docs":[],"payments":[],"accounts":["cash"]})"));
    // The shape of cars depends on the page: an empty list here and in the contact picker, but the
    // count 0 in the main contact list.
    EXPECT_EQ((*apply(supplier, "/shop/purchases/suppliers", J(R"({"data":[]})")))["data"][0]["cars"], rt::Json::array());
    // Without a kind in the query the main list does not take in a supplier; it has to be asked
    // for, as on the next line.
    EXPECT_EQ(*apply(supplier, "/shop/contacts", J(R"({"data":[]})")), J(R"({"data":[]})"));
    EXPECT_EQ((*apply(supplier, "/shop/contacts", J(R"({"data":[]})"), {{"kind", "supplier"}}))["data"][0]["cars"], 0);
    // With show set to all the new contact is not added, even though the kind fits.
    EXPECT_EQ(*apply(supplier, "/shop/contacts", J(R"({"data":[]})"), {{"kind", "supplier"}, {"show", "all"}}),
              J(R"({"data":[]})"));
    // The search ignores case, so "PARTS" finds "Parts Co"; the text "zzz" below finds nothing and
    // the list stays empty.
    EXPECT_EQ(*apply(supplier, "/shop/pick/contacts", J(R"({"data":[]})"), {{"kind", "supplier"}, {"q", "PARTS"}}),
              J(R"({"data":[{"id":-1010,"kind":"supplier","name":"Parts Co @MARK","phone":"0780","price":"retail",
                   "note":null,"active":true,"pending":true,"cars":[]}]})"));
    EXPECT_EQ(*apply(supplier, "/shop/pick/contacts", J(R"({"data":[]})"), {{"kind", "supplier"}, {"q", "zzz"}}),
              J(R"({"data":[]})"));

    const auto pay = out("contact.pay", "POST", "/shop/contacts/4/pay", R"({"amount":500,"currency":"USD"})", -1011);
    // The payment lowers what the contact owes in its own currency, 100 - 500 = -400, and is added
    // to a payments list that the page did not have.
    EXPECT_EQ(*apply(pay, "/shop/contacts/4", J(R"({"id":4,"balance":{"USD":100}})")),
              G(R"({"id":4,"balance":{"USD":-400},"payments":[{"id":-1011,"day":"@TODAY","note":"@MARK","account":"cash",
                   "amount":500,"currency":"USD","voided":false,"pending":true}]})"));
    // A list row without a balance starts from 0, which gives -500.
    EXPECT_EQ(*apply(pay, "/shop/contacts", J(R"({"data":[{"id":4}]})")), J(R"({"data":[{"id":4,"balance":{"USD":-500}}]})"));
    // On the till a contact's payment is a row of kind debt with money coming in.
    const auto till = *apply(pay, "/shop/cash", J(R"({"rows":[]})"));
    EXPECT_EQ(till["rows"][0]["kind"], "debt");
    EXPECT_EQ(till["rows"][0]["way"], 1);
    // An edit replaces just the fields that were sent, so the name stays as it was.
    const auto edit = out("contact.edit", "PUT", "/shop/contacts/4", R"({"phone":"1"})");
    EXPECT_EQ(*apply(edit, "/shop/contacts/4", J(R"({"id":4,"name":"A","phone":"0"})")), J(R"({"id":4,"name":"A","phone":"1"})"));
}

TEST_F(DeskOverlay, StockWrites) {
    // There is no name, the price is not a number and the quantity is a typed Arabic 5, so the
    // page shows the mark alone as name, a price of 0 and a quantity of 5.
    const auto item = out("item.new", "POST", "/shop/items", R"({"barcode":"628123","price":"x","qty":"٥"})", -1012);
    EXPECT_EQ(*apply(item, "/shop/items/-1012", std::nullopt),
              J(R"({"id":-1012,"kind":"part","name":"@MARK","sku":null,"barcode":"628123","brand":null,"fits":null,
                   "place":null,"currency":"IQD","price":0,"wholesale":null,"qty":5,"minQty":0,"active":true,"low":false,
                   "pending":true,"sold":{},"moves":[]})"));
    // A part of the barcode is enough for the search: 8123 lies within 628123.
    EXPECT_EQ((*apply(item, "/shop/pick/items", J(R"({"data":[]})"), {{"q", "8123"}}))["data"].size(), 1u);
    // The new item is not flagged as low, and the list of low stock does not take it in; the
    // purchase item list on the next line does not either.
    EXPECT_EQ(*apply(item, "/shop/items", J(R"({"data":[]})"), {{"show", "low"}}), J(R"({"data":[]})"));
    EXPECT_EQ(*apply(item, "/shop/purchases/items", J(R"({"data":[]})")), J(R"({"data":[]})"));
    // An answer without data is treated like one with an empty list.
    EXPECT_EQ((*apply(item, "/shop/items", J(R"({})"))), (*apply(item, "/shop/items", J(R"({"data":[]})"))));

    // An edited price that does not read becomes null, where a new item's becomes 0. The text
    // "true" is not JSON true, so active turns false. The quantity was not sent and stays at 2.
    const auto edit = out("item.edit", "PUT", "/shop/items/5", R"({"price":"abc","active":"true","name":"N"})");
    EXPECT_EQ(*apply(edit, "/shop/items/5", J(R"({"id":5,"price":3,"active":true,"qty":2})")),
              J(R"({"id":5,"price":null,"active":false,"qty":2,"name":"N"})"));
    // A count sets the stock to the number found and is not added to it, so 2 becomes 12.
    const auto count = out("item.count", "POST", "/shop/items/5/count", R"({"now":"١٢"})", -1013);
    EXPECT_EQ(*apply(count, "/shop/items/5", J(R"({"qty":2})")), J(R"({"qty":12})"));
    EXPECT_EQ(*apply(count, "/shop/items/count", J(R"({"data":[{"id":5,"qty":2}]})")), J(R"({"data":[{"id":5,"qty":12}]})"));
    // One write counts several items, keyed by id. Item 5 becomes 3 and the text "9" sets item 7,
    // a blank leaves item 6 at 1, and the key "x" is passed over because it is no id.
    const auto take = out("stock.count", "POST", "/shop/items/count", R"({"now":{"5":3,"x":4,"6":"","7":"9"}})");
    EXPECT_EQ(*apply(take, "/shop/items", J(R"({"data":[{"id":5,"qty":1},{"id":6,"qty":1},{"id":7,"qty":1}]})")),
              J(R"({"data":[{"id":5,"qty":3},{"id":6,"qty":1},{"id":7,"qty":9}]})"));
    // Writes that change no page, and refused writes, change nothing.
    const auto due = out("due.reminded", "POST", "/shop/due/3/reminded", "{}");
    EXPECT_EQ(*apply(due, "/shop/items", J(R"({"data":[1]})")), J(R"({"data":[1]})"));
}

TEST_F(DeskOverlay, RefusedWritesAreNotApplied) {
    offlineWrite("POST", QStringLiteral("/shop/jobs"), J(R"({"car":"Kia"})"));
    // The server now turns the queued job down with a 409, which is an answer and not a lost
    // connection. After the flush the job must not show up in the list any more.
    server.handler = [](const Sent&) -> rt::Json { throw refusal(409, "car_open"); };
    flush();
    EXPECT_EQ(*desk->overlay(QStringLiteral("/shop/jobs"), {}, J(R"({"data":[]})")), J(R"({"data":[]})"));
}

TEST_F(DeskFixture, AnswersOfQueuedWrites) {
    server.down = true;
    // With no stored copy of the bill there is nothing to lay the payment over, so the answer
    // holds just the bill's id.
    EXPECT_EQ(call("POST", QStringLiteral("/shop/docs/41/pay"), J(R"({"amount":5})")), J(R"({"id":41})"));
    const auto purchase = call("POST", QStringLiteral("/shop/purchases"), J("{}"));
    EXPECT_EQ(purchase["no"], "P-مؤقت");
    // The sign tells a temporary id from one given by the server.
    EXPECT_LT(purchase["id"].get<qint64>(), 0);
    // The count expects an object of ids in "now"; a list holds no ids, so nothing is counted and
    // nothing is thrown.
    EXPECT_EQ(call("POST", QStringLiteral("/shop/items/count"), J(R"({"now":[1]})")), J(R"({"counted":0})"));
    // The answer carries the local day of the test clock, and null when the reminder is switched
    // off below.
    EXPECT_EQ(call("POST", QStringLiteral("/shop/due/3/reminded"), J("{}"))["remindedOn"],
              rt::fromQString(rt::localDay(clock.now())));
    EXPECT_EQ(call("POST", QStringLiteral("/shop/due/3/reminded"), J(R"({"off":true})"))["remindedOn"], nullptr);
}

TEST_F(DeskFixture, PaymentOnACachedBillAnswersTheBill) {
    // The stored bill is what makes the difference to a payment without one: the call can now
    // answer with the whole bill, 0 + 30 paid and 100 - 30 = 70 left.
    cache(QStringLiteral("/shop/docs/41"), J(R"({"id":41,"lines":[{"total":100}],"paid":0,"payments":[]})"));
    server.down = true;
    const auto bill = call("POST", QStringLiteral("/shop/docs/41/pay"), J(R"({"amount":30})"));
    EXPECT_EQ(bill["paid"], 30);
    EXPECT_EQ(bill["left"], 70);
}

TEST_F(DeskFixture, StatusChangeAnswersTheJobRow) {
    // The list is stored under its show=all form alone, so the row must be found there even though
    // the write's path has no query.
    cache(QStringLiteral("/shop/jobs"), J(R"({"data":[{"id":3,"status":"waiting"}]})"), mer::ApiQuery{{"show", "all"}});
    server.down = true;
    const auto row = call("POST", QStringLiteral("/shop/jobs/3/status"), J(R"({"to":"ready"})"));
    EXPECT_EQ(row, J(R"({"id":3,"status":"ready"})"));
}

TEST_F(DeskFixture, AskingForApprovalOfflineShowsOnTheJobsListAsOnTheJobPage) {
    // The list, in both of its forms, shows the status the page shows: a job
    // waiting or being inspected moves on, one further on keeps its status.
    const mer::ApiQuery all{{"show", "all"}};
    const rt::Json list = J(R"({"data":[{"id":2,"status":"inspecting"},{"id":3,"status":"inspecting"},
                                        {"id":4,"status":"waiting"},{"id":5,"status":"working"}]})");
    // The list is stored twice, without a query and with one, because each form is kept as a page
    // of its own and both have to show the change.
    cache(QStringLiteral("/shop/jobs"), list);
    cache(QStringLiteral("/shop/jobs"), list, all);
    struct Case {
        qint64 job;
        const char* was;
        const char* shown;
    };
    for (const Case c : {Case{3, "inspecting", "approval"}, Case{4, "waiting", "approval"},
                         Case{5, "working", "working"}}) {
        SCOPED_TRACE(c.was);
        rt::Json card = J(R"({"money":{}})");
        card["id"] = c.job;
        card["status"] = c.was;
        const QString path = QStringLiteral("/shop/jobs/%1").arg(c.job);
        cache(path + QStringLiteral("/card"), card);
        // The server goes down after the card is stored, so the ask below has to be queued and the
        // pages come from stored copies.
        server.down = true;
        EXPECT_EQ(call("POST", path + QStringLiteral("/ask"), J("{}"))["status"], c.shown);
        EXPECT_EQ(get(path + QStringLiteral("/card"))["status"], c.shown);
        // An empty query and show=all are read in turn, which covers both stored forms of the
        // list.
        for (const auto& query : {std::optional<mer::ApiQuery>(), std::optional<mer::ApiQuery>(all)}) {
            const auto rows = get(QStringLiteral("/shop/jobs"), query)["data"];
            ASSERT_EQ(rows.size(), 4u);
            // The job ids in the list start at 2, so a job's row sits at its id less 2: job 3 is
            // row 1.
            EXPECT_EQ(rows[c.job - 2]["status"], c.shown);
            EXPECT_EQ(rows[0]["status"], "inspecting");  // a job not asked about stays as it was
        }
        server.down = false;
    }
}

TEST_F(DeskFixture, ChangesOfQueuedLinesAndTillRowsStayLocal) {
    cache(QStringLiteral("/shop/jobs/12/card"), J(R"({"id":12,"lines":[],"money":{"paid":0}})"));
    cache(QStringLiteral("/shop/cash"), J(R"({"isToday":true,"rows":[],"accounts":[]})"));
    // The temporary ids are given out in order, so this line becomes -1001 and the till entry
    // after it -1002; the paths below depend on that.
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/lines"), J(R"({"name":"a","qty":1,"price":5})"));
    offlineWrite("POST", QStringLiteral("/shop/cash"), J(R"({"kind":"put","amount":5})"));
    server.down = true;
    // The record of requests is cleared here so that the check for an empty one further down
    // covers just the changes made after this point.
    server.sent.clear();
    // The path names a line still in the queue, so the queued write itself is changed: its body
    // gets quantity 3, and the card shows 3 x 5 = 15.
    const auto card = call("POST", QStringLiteral("/shop/jobs/12/lines/-1001"), J(R"({"qty":3})"));
    EXPECT_EQ(card["lines"][0]["qty"], 3);
    EXPECT_EQ(card["money"]["total"], 15);
    EXPECT_EQ(desk->items()[0].body["qty"], 3);
    // Voiding an entry that was never sent takes it out of the queue, so the till has no row at
    // all, where an entry from the server would stay and be marked as voided.
    const auto till = call("POST", QStringLiteral("/shop/cash/-1002/void"), J("{}"));
    EXPECT_TRUE(till["rows"].empty());
    const auto dropped = call("DELETE", QStringLiteral("/shop/jobs/12/lines/-1001"), J("{}"));
    EXPECT_TRUE(dropped["lines"].empty());
    // The line and the till entry are both gone, so nothing remains to be sent later.
    EXPECT_TRUE(desk->items().empty());
    EXPECT_TRUE(server.sent.empty());
    // A line with a server id is queued as usual.
    call("DELETE", QStringLiteral("/shop/jobs/12/lines/7"), J("{}"));
    // Id 7 is not a temporary one, so there is no queued write to change and the removal has to
    // wait for the server.
    EXPECT_EQ(desk->items().size(), 1u);
}

TEST_F(DeskFixture, DroppingAQueuedLineWithoutAPageIsReportedAsSaved) {
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/lines"), J(R"({"name":"a"})"));
    server.down = true;
    try {
        // The line is removed from the queue, but no card is stored that could be given back, so
        // the call ends with DeskQueued.
        call("DELETE", QStringLiteral("/shop/jobs/12/lines/-1001"), J("{}"));
        // Reaching this line means the call returned an answer; without the failure here the test
        // would pass with no exception thrown.
        ADD_FAILURE() << "no page was expected";
    } catch (const mer::DeskQueued& e) {
        // The flag tells the caller that the removal did take effect and that just the page is
        // lacking.
        EXPECT_TRUE(e.saved());
    }
    EXPECT_TRUE(desk->items().empty());
}

TEST_F(DeskFixture, AReadIsChangedOnlyByTheWritesThatCanChangeItsPage) {
    // A read applies only the waiting writes that may change its page; the
    // answer is the one every waiting write applied in turn would give, for
    // every kind of write and page, with and without an answer to start from.
    run(kv.setJson(*desk->keyOf(QStringLiteral("idx.items")),
                   J(R"({"5":{"id":5,"kind":"part","name":"Filter","price":7,"cost":4}})")));
    // New jobs are answered with id 88 and "/shop" with an empty object; other requests fail as a
    // lost connection, so their writes stay in the queue.
    server.handler = [](const Sent& s) -> rt::Json {
        if (s.path == u"/shop/jobs") return J(R"({"id":88})");
        if (s.path == u"/shop") return J("{}");
        throw mer::NetworkException(QStringLiteral("connection_refused"));
    };
    offlineWrite("POST", QStringLiteral("/shop/jobs"), J(R"({"car":"Kia"})"));  // -1001, sent: 88
    flush();
    // Later paths use both -1001 and 88 for this one job, so the link between them must exist
    // before the other writes are queued.
    ASSERT_EQ(desk->idMap().at(-1001), 88);
    // The order matters: temporary ids run on from -1002, so the sale becomes -1006, the contact
    // -1008 and the item -1011, and the page paths below name those ids. A new creating write put
    // in the middle would shift them.
    const std::pair<const char*, const char*> writes[] = {
        {"/shop/jobs", R"({"car":"Rio","name":"Ali"})"},                             // job.take -1002
        {"/shop/jobs/-1002/lines", R"({"item_id":5,"qty":2})"},                      // job.line -1003
        {"/shop/jobs/-1001/lines", R"({"name":"oil","qty":1,"price":5})"},           // on 88
        {"/shop/jobs/-1001/notes", R"({"found":"x"})"},
        {"/shop/jobs/12/status", R"({"to":"ready"})"},
        {"/shop/jobs/12/lines/7", R"({"qty":3})"},
        {"/shop/docs/88/pay", R"({"amount":5})"},
        {"/shop/docs/41/discount", R"({"discount":2})"},
        {"/shop/docs/41/cancel", "{}"},
        {"/shop/sell", R"({"lines":[{"item_id":5,"qty":1}],"paid":7,"name":"Ali"})"},
        {"/shop/purchases", R"({"lines":[{"item_id":5,"qty":4}],"paid":3})"},
        {"/shop/contacts", R"({"name":"Hadi","kind":"supplier"})"},
        {"/shop/contacts/9/pay", R"({"amount":4})"},
        {"/shop/cash", R"({"kind":"put","amount":6})"},
        {"/shop/cash/close", R"({"counted":10})"},
        {"/shop/cash/77/void", "{}"},
        {"/shop/items", R"({"name":"Belt","qty":3})"},
        {"/shop/items/5/count", R"({"now":9})"},
        {"/shop/items/count", R"({"now":{"5":8}})"},
        {"/shop/due/3/reminded", "{}"},
    };
    for (const auto& [path, body] : writes) offlineWrite("POST", QString::fromLatin1(path), J(body));
    offlineWrite("PUT", QStringLiteral("/shop/contacts/9"), J(R"({"name":"Sara"})"));
    offlineWrite("PUT", QStringLiteral("/shop/items/5"), J(R"({"price":8})"));
    offlineWrite("DELETE", QStringLiteral("/shop/jobs/12/lines/8"));
    // This one names the job by its server id, while the line and the notes above reach it by its
    // temporary one.
    offlineWrite("POST", QStringLiteral("/shop/jobs/88/ask"));
    // The four added are the two PUTs, the DELETE and the ask, which are queued outside the table.
    // The job already sent is no longer counted as waiting.
    ASSERT_EQ(desk->waiting(), int(std::size(writes)) + 4);

    const char* paths[] = {"/shop/jobs",          "/shop/jobs/88/card",  "/shop/jobs/12/card", "/shop/jobs/-1002/card",
                           "/shop/docs",          "/shop/docs/41",       "/shop/docs/88",      "/shop/docs/-1006",
                           "/shop/cash",          "/shop/contacts",      "/shop/contacts/9",   "/shop/contacts/-1008",
                           "/shop/pick/contacts", "/shop/purchases/suppliers", "/shop/items",  "/shop/pick/items",
                           "/shop/items/5",       "/shop/items/-1011",   "/shop/purchases/items", "/shop/items/count",
                           "/shop/items/5/moves", "/shop",               "/shop/jobs/new",     "/shop/find"};
    // One page holds the fields of many page types at once: list rows, till rows, accounts, lines
    // and money. Each kind of write can then find something to change whatever the path is.
    const rt::Json page = J(R"({"isToday":true,"currency":"IQD","qty":10,"status":"open","paid":0,"discount":0,
        "data":[{"id":5,"qty":10},{"id":12,"status":"open","left":100},{"id":9,"name":"Old","balance":{}},
                {"id":41,"left":50},{"id":88,"status":"waiting"}],
        "rows":[{"id":77,"amount":5,"way":1,"account":"cash","currency":"IQD"}],
        "accounts":[{"account":"cash","currency":"IQD","now":100}],
        "lines":[{"id":7,"qty":1,"price":5,"total":5},{"id":8,"qty":1,"price":2,"total":2}],
        "money":{"paid":0,"discount":0,"payments":[]},"techs":[]})");
    const mer::DeskQuery queries[] = {{}, {{QStringLiteral("q"), QStringLiteral("a")}},
                                      {{QStringLiteral("kind"), QStringLiteral("supplier")}}};
    // Counts the cases in which the writes make a difference, because two unchanged answers would
    // also be equal and prove nothing.
    int changed = 0;
    for (const char* path : paths)
        for (const auto& query : queries)
            for (const std::optional<rt::Json>& answer : {std::optional<rt::Json>(), std::optional<rt::Json>(page),
                                                          std::optional<rt::Json>(rt::Json::object())}) {
                // The expected answer is built the slow way: each waiting write is laid over the
                // result of the one before it, in queue order and with no choice of writes by
                // page.
                std::optional<rt::Json> every = answer;
                for (const auto& w : desk->items())
                    if (w.waits()) every = mer::deskOverlay(desk->look(), w, QString::fromLatin1(path), query, std::move(every));
                // The queue's own overlay may skip writes it holds to be irrelevant for the page.
                // A kind left out wrongly shows up here as a difference.
                EXPECT_EQ(desk->overlay(QString::fromLatin1(path), query, answer), every)
                    << path << " " << (answer ? answer->dump() : "none");
                changed += every != answer ? 1 : 0;
            }
    // There are 24 paths, 3 queries and 3 starting answers, so 216 cases, of which more than 40
    // must really change.
    EXPECT_GT(changed, 40);  // the queue does change most pages
}

// The queued writes a later write may change here are job lines and the
// writes a till page shows as its entries (they may be voided): every write
// with a temporary id that adds a row to the till page is one of them, and
// no other.
TEST_F(DeskOverlay, TheWritesATillPageShowsAreThoseChangedHere) {
    struct Case {
        const char* kind;
        const char* method;
        const char* path;
    };
    const Case cases[] = {
        {"job.take", "POST", "/shop/jobs"},           {"job.line", "POST", "/shop/jobs/41/lines"},
        {"doc.pay", "POST", "/shop/docs/41/pay"},     {"sale", "POST", "/shop/sell"},
        {"contact.new", "POST", "/shop/contacts"},    {"contact.pay", "POST", "/shop/contacts/41/pay"},
        {"till.write", "POST", "/shop/cash"},         {"item.new", "POST", "/shop/items"},
        {"item.count", "POST", "/shop/items/41/count"}, {"purchase", "POST", "/shop/purchases"},
    };
    // Every kind whose writes take a temporary id is in the table.
    for (const mer::DeskKind& r : mer::deskKinds()) {
        // Kinds that neither create nor are keyed are passed over, except for job.line, which is
        // tested by name because it also takes a temporary id.
        if (!r.creates() && !r.keyed() && r.name() != u"job.line") continue;
        // A new kind with a temporary id that is missing from the table fails here, so it cannot
        // go unnoticed by the loop below.
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return r.name() == QLatin1String(c.kind); }))
            << r.name().toStdString();
    }
    // One body serves all the kinds, so it carries the amount, paid sum, lines, name, kind and car
    // that the different writes read.
    const char* body =
        R"({"amount":5,"paid":5,"lines":[{"qty":1,"price":5}],"name":"x","kind":"put","qty":1,"price":5,"car":"Kia"})";
    for (const Case& c : cases) {
        const auto w = out(c.kind, c.method, c.path, body, -1007);
        // Checks the table itself: the kind must accept this method and path, or the result for
        // the till would mean nothing.
        ASSERT_TRUE(mer::deskKind(w.kind)->fits(w.method, w.path)) << c.kind;
        const auto till = apply(w, "/shop/cash", J(R"({"isToday":true,"currency":"IQD","rows":[],"accounts":[]})"));
        ASSERT_TRUE(till) << c.kind;
        // The row is recognised by the temporary id given to the write; a row without an id counts
        // as 0 and cannot match.
        const bool row = std::any_of(till->at("rows").begin(), till->at("rows").end(),
                                     [](const rt::Json& r) { return r.value("id", 0) == -1007; });
        // The two sides must agree in both directions. A sale adds a till row and must be
        // changeable here, a new item adds none and must not be, and a job line is the one
        // exception, changeable without a till row.
        EXPECT_EQ(mer::deskChangedHere(w.kind), row || w.kind == u"job.line") << c.kind;
    }
}
