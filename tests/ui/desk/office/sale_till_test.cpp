// The counter sale: lines, total and change as typed, the checks before
// sending, the body and its client key across a failed and a repeated save,
// and a sale made without a connection.
#include "lib/ui/desk/office/sale_till.h"
#include "lib/ui/desk/office/sync_screen.h"
#include "tests/ui/desk/office/office_rig.h"

#include <gtest/gtest.h>

namespace office_sale_till_test_t {

using officetest::byKey;
using officetest::en;
using officetest::js;
using tk::testing::find::text;

// Drives the counter sale screen through its widgets and compares what it shows with the bodies
// the fake service receives. Construction starts the rig, opens the till and lets it settle, so
// each test begins on an empty till and fills it by control key. Input goes in through the typing
// and tapping helpers, and results come back as control texts, the snack, the current route, the
// desk queue or the recorded sell requests. Tests that need another server reply or a lost
// connection change the rig's answer hook, routes or offline flag around the save.
struct Till : officetest::Rig {
    Till() {
        start();
        open(std::make_shared<mer::QuickSaleScreen>());
        settle();
    }
    // The value is read as UTF-8 so that Arabic digits reach the field intact. Typing replaces the
    // field's whole text, so a second call does not append to the first.
    void type(const QString& key, const char* value) {
        t.enterText(byKey(key), QString::fromUtf8(value));
        t.pump();
    }
    // Pumps once, which is enough for totals and snacks worked out on the screen. A tap that leads
    // to a request or opens a picker needs settle() after it.
    void tapKey(const QString& key) {
        t.tap(byKey(key));
        t.pump();
    }
    // Whether the control with `key` shows a text holding `part`.
    bool shows(const char* key, const QString& part) {
        return t.exists(tk::testing::find::descendant(byKey(QString::fromLatin1(key)), tk::testing::find::textContaining(part)));
    }
    // Needs at least one sale to have been sent, since back() on an empty list is not valid. After
    // a repeated save it gives the latest body only.
    rt::Json lastSale() { return officetest::bodyOf(requests("POST /shop/sell").back()); }
};

TEST(QuickSale, LinesTotalChangeAndRenumbering) {
    Till r;
    EXPECT_TRUE(r.t.exists(text(en().djEmptyTill())));
    EXPECT_TRUE(r.t.selected(byKey(QStringLiteral("dj-till-acc-cash"))).value_or(false));  // the setup's first account
    r.tapKey(QStringLiteral("dj-till-labor"));
    r.tapKey(QStringLiteral("dj-till-item"));
    r.tapKey(QStringLiteral("dj-till-labor"));
    // A new part line starts at quantity 1, so a price alone already counts towards the total.
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("dj-till-line-qty-1"))), QStringLiteral("1"));
    r.type(QStringLiteral("dj-till-line-name-0"), "Oil change");
    r.type(QStringLiteral("dj-till-line-price-0"), "5,000");
    r.type(QStringLiteral("dj-till-line-name-1"), "Filter");
    // An Arabic digit counts as its Latin one: 2 x 1,250.5 = 2,501, and with the 5,000 of the
    // first line the total is 7,501.
    r.type(QStringLiteral("dj-till-line-qty-1"), "٢");
    r.type(QStringLiteral("dj-till-line-price-1"), "1,250.5");
    r.type(QStringLiteral("dj-till-line-name-2"), "Wash");
    r.type(QStringLiteral("dj-till-line-price-2"), "x");  // unreadable: adds 0
    EXPECT_TRUE(r.shows("dj-till-total", QStringLiteral("7,501 IQD")));
    r.type(QStringLiteral("dj-till-discount"), "1");
    EXPECT_TRUE(r.shows("dj-till-total", QStringLiteral("7,500 IQD")));

    // Received: a comma groups, a point is a decimal point.
    r.type(QStringLiteral("dj-till-paid"), "10,000");
    // The same row serves both directions and its label tells them apart: 10,000 received against
    // 7,500 is change of 2,500, while too little received shows what is left.
    EXPECT_TRUE(r.shows("dj-till-change", en().djChange()));
    EXPECT_TRUE(r.shows("dj-till-change", QStringLiteral("2,500 IQD")));
    // Read as seven and a half, not seven thousand five hundred, so 7,500 - 7.5 leaves 7,492.5 to
    // pay.
    r.type(QStringLiteral("dj-till-paid"), "7.500");
    EXPECT_TRUE(r.shows("dj-till-change", en().djLeft()));
    EXPECT_TRUE(r.shows("dj-till-change", QStringLiteral("7,492.5 IQD")));
    r.tapKey(QStringLiteral("dj-till-all"));
    // The button fills in the total after discount, written without grouping.
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("dj-till-paid"))), QStringLiteral("7500"));
    r.tapKey(QStringLiteral("dj-till-none"));
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("dj-till-paid"))), QStringLiteral("0"));

    // Removing the first line renumbers the others from 0.
    r.tapKey(QStringLiteral("dj-till-line-drop-0"));
    r.t.pump();
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("dj-till-line-name-0"))), QStringLiteral("Filter"));
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("dj-till-line-name-1"))), QStringLiteral("Wash"));
    // Two lines remain under indexes 0 and 1, so the old last index must be gone.
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-till-line-2"))));
    // The discount outlives the removed line: 2,501 for the filter, 0 for the unreadable price,
    // less 1.
    EXPECT_TRUE(r.shows("dj-till-total", QStringLiteral("2,500 IQD")));

    // Switching the currency relabels the prices and keeps them.
    r.tapKey(QStringLiteral("dj-till-cur-USD"));
    EXPECT_TRUE(r.shows("dj-till-total", QStringLiteral("2,500 USD")));
    // The price stays exactly as typed, comma included; no rate is applied to it.
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("dj-till-line-price-0"))), QStringLiteral("1,250.5"));
}

TEST(QuickSale, ChecksBeforeSendingInLineOrder) {
    Till r;
    // Each save here meets one more check: first no lines at all, then a line without a name, then
    // a line without a price.
    r.tapKey(QStringLiteral("dj-till-save"));
    EXPECT_EQ(r.t.snackText(), en().djEmptyTill());
    r.tapKey(QStringLiteral("dj-till-labor"));
    r.type(QStringLiteral("dj-till-line-price-0"), "100");
    r.tapKey(QStringLiteral("dj-till-save"));
    EXPECT_EQ(r.t.snackText(), en().djWhatNeeded());
    r.type(QStringLiteral("dj-till-line-name-0"), "Fitting");
    // A lone space counts as no price. The name is filled by now, so the price is the first thing
    // left to complain about.
    r.type(QStringLiteral("dj-till-line-price-0"), " ");
    r.tapKey(QStringLiteral("dj-till-save"));
    EXPECT_EQ(r.t.snackText(), en().djPriceNeeded());
    EXPECT_TRUE(r.requests("POST /shop/sell").empty());
}

// As the purchase: while any amount does not read ("1,5" is no number), the
// sale is not saved, and the snack says what to write; once it reads, the
// received amount "All of it" gives is worked from it.
TEST(QuickSale, AmountsThatDoNotReadAreNotSaved) {
    Till r;
    r.tapKey(QStringLiteral("dj-till-labor"));
    r.type(QStringLiteral("dj-till-line-name-0"), "Fitting");
    r.type(QStringLiteral("dj-till-line-price-0"), "10");
    // One field, the text that does not read, and the snack expected for it. Quantity and price
    // have their own messages, while discount and received share one.
    struct Case {
        const char* key;
        const char* typed;
        QString said;
    };
    const Case cases[] = {
        {"dj-till-discount", "1,5", en().doNeedAmount()},
        {"dj-till-paid", "2,5", en().doNeedAmount()},
        {"dj-till-line-qty-0", "1,5", en().djQtyNeeded()},
        {"dj-till-line-price-0", "7,5", en().djPriceNeeded()},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // The earlier text is put back at the end of each round, so exactly one field is
        // unreadable at a time and the snack can only be about that one.
        const QString before = r.t.text(byKey(key));
        r.type(key, c.typed);
        r.tapKey(QStringLiteral("dj-till-save"));
        r.settle();
        EXPECT_EQ(r.t.snackText(), c.said) << c.key;
        EXPECT_TRUE(r.requests("POST /shop/sell").empty()) << c.key;
        // The save button still being there shows that the till did not give way to the bill page.
        EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("dj-till-save")))) << c.key;
        r.type(key, before.toUtf8().constData());
    }
    r.type(QStringLiteral("dj-till-discount"), "1.5");
    r.tapKey(QStringLiteral("dj-till-all"));
    // The line's 10 less the 1.5 discount gives 8.5.
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("dj-till-paid"))), QStringLiteral("8.5"));
    r.tapKey(QStringLiteral("dj-till-save"));
    r.settle();
    // Exactly one request in the whole test, so none of the four unreadable attempts was sent
    // late.
    ASSERT_EQ(r.requests("POST /shop/sell").size(), 1u);
    EXPECT_EQ(r.lastSale()["discount"], "1.5");
    EXPECT_EQ(r.lastSale()["paid"], "8.5");
}

TEST(QuickSale, RefusedSaleKeepsTheFormAndItsKey) {
    Till r;
    // The refusal carries its own wording, which the snack must repeat as it came.
    r.sellAnswer = [](const rt::Json&) { return officetest::refusal(422, "shop_says", "Not enough on the shelf"); };
    r.tapKey(QStringLiteral("dj-till-labor"));
    r.type(QStringLiteral("dj-till-line-name-0"), "Fitting");
    r.type(QStringLiteral("dj-till-line-price-0"), "٢٥,٠٠٠");
    r.type(QStringLiteral("dj-till-name"), " Ali ");
    // Emptied on purpose: the body must still carry "paid" as an empty string, unlike the phone,
    // which is left out when nothing was typed.
    r.type(QStringLiteral("dj-till-paid"), "");
    r.tapKey(QStringLiteral("dj-till-acc-card"));
    r.tapKey(QStringLiteral("dj-till-wholesale"));
    r.tapKey(QStringLiteral("dj-till-save"));
    r.settle();
    EXPECT_EQ(r.t.snackText(), QStringLiteral("Not enough on the shelf"));
    EXPECT_TRUE(r.t.enabled(byKey(QStringLiteral("dj-till-save"))));
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("dj-till-line-name-0"))), QStringLiteral("Fitting"));
    // Kept as a copy because lastSale() will give the second request once the save is repeated.
    const rt::Json first = r.lastSale();
    // The digits become Latin, but the comma stays and the price travels as text.
    EXPECT_EQ(first["lines"][0]["price"], "25,000");
    EXPECT_EQ(first["name"], "Ali");
    EXPECT_EQ(first["paid"], "");
    EXPECT_EQ(first["account"], "card");
    EXPECT_EQ(first["wholesale"], true);
    EXPECT_FALSE(first.contains("phone"));

    // Removes the refusal, so the next save gets the rig's ordinary answer.
    r.sellAnswer = nullptr;
    r.tapKey(QStringLiteral("dj-till-save"));
    r.settle();
    ASSERT_EQ(r.requests("POST /shop/sell").size(), 2u);
    // The repeat must carry the key of the refused attempt, so that both requests stand for one
    // and the same sale. A fresh key for each tap would break this.
    EXPECT_EQ(r.lastSale()["client_key"], first["client_key"]);
    EXPECT_EQ(first["client_key"].get<std::string>().size(), 36u);
    // The bill page takes the till's place.
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-till-save"))));
    EXPECT_EQ(r.t.routes().back(), QStringLiteral("DeskDocScreen"));
}

TEST(QuickSale, OfflineSaleIsQueuedAndShownWaiting) {
    Till r;
    r.h.service.offline = true;
    r.tapKey(QStringLiteral("dj-till-labor"));
    r.type(QStringLiteral("dj-till-line-name-0"), "Fitting");
    r.type(QStringLiteral("dj-till-line-price-0"), "1000");
    r.tapKey(QStringLiteral("dj-till-save"));
    r.settle();
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-till-save"))));  // answered at once with a provisional bill
    EXPECT_EQ(r.desk().waiting(), 1);
    EXPECT_EQ(r.t.snackText(), en().deskQueuedDone()) << "kept here to send later, and said so";
    // The provisional bill is shown; going back leaves the banner in sight.
    EXPECT_EQ(r.t.routes().back(), QStringLiteral("DeskDocScreen"));
    r.t.back();
    r.settle();
    r.show(std::make_shared<mer::DeskSyncBanner>());
    EXPECT_TRUE(r.t.text(byKey(QStringLiteral("desk-sync-text"))).contains(en().syncWaitingBanner(QStringLiteral("1"))));
    // The sale exists only in the queue so far; nothing reached the service while it was offline.
    EXPECT_TRUE(r.requests("POST /shop/sell").empty());

    // Back online: the queue drains once and the banner goes.
    r.h.service.offline = false;
    r.flush();
    r.settle();
    ASSERT_EQ(r.requests("POST /shop/sell").size(), 1u);
    EXPECT_EQ(r.desk().waiting(), 0);
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("desk-sync-banner"))));
    ASSERT_EQ(r.desk().sent().size(), 1u);
    // The sent entry now holds the number from the server's answer.
    EXPECT_EQ(r.desk().sent()[0].no, QStringLiteral("S-1"));
}

TEST(QuickSale, APickedCustomerGoesByIdAndClearingBringsTheTypedNameBack) {
    Till r;
    r.route("GET /shop/pick/contacts", [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, js(R"({"data": [{"id": 5, "name": "Omar", "phone": "07712223333"}]})"));
    });
    r.tapKey(QStringLiteral("dj-till-labor"));
    r.type(QStringLiteral("dj-till-line-name-0"), "Fitting");
    r.type(QStringLiteral("dj-till-line-price-0"), "5000");
    r.type(QStringLiteral("dj-till-name"), "Ali");
    r.tapKey(QStringLiteral("dj-till-pick-who"));
    r.settle();
    r.t.enterText(byKey(QStringLiteral("dj-contact-q")), QStringLiteral("omar"));
    r.t.submit(byKey(QStringLiteral("dj-contact-q")));
    r.settle();
    r.tapKey(QStringLiteral("dj-contact-5"));
    r.settle();
    // Name and phone each sit in Unicode isolates: first-strong for the name, left-to-right for
    // the phone. Without them the digits and the separator could change places in right-to-left
    // text.
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("dj-till-who"))),
              QChar(0x2068) + QStringLiteral("Omar") + QChar(0x2069) + QStringLiteral(" · ") + QChar(0x2066) + QStringLiteral("07712223333") + QChar(0x2069));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-till-name"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-till-pick-who"))));

    // Cleared: the typed name is back and goes with the sale.
    r.tapKey(QStringLiteral("dj-till-who-clear"));
    EXPECT_EQ(r.t.controller(byKey(QStringLiteral("dj-till-name")))->text(), QStringLiteral("Ali"));
    r.tapKey(QStringLiteral("dj-till-pick-who"));
    r.settle();
    r.t.enterText(byKey(QStringLiteral("dj-contact-q")), QStringLiteral("omar"));
    r.t.submit(byKey(QStringLiteral("dj-contact-q")));
    r.settle();
    // Picked a second time with "Ali" still held behind the choice, which is the case where a
    // typed name could slip into the body.
    r.tapKey(QStringLiteral("dj-contact-5"));
    r.settle();
    r.tapKey(QStringLiteral("dj-till-save"));
    r.settle();
    const rt::Json body = r.lastSale();
    // The default 0 stands for a missing id, so only a real contact_id of 5 passes.
    EXPECT_EQ(body.value("contact_id", 0), 5);
    EXPECT_FALSE(body.contains("name") || body.contains("phone"));
}

}  // namespace office_sale_till_test_t
