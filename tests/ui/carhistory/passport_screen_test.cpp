// The car passport page: what it asks the service for, the share links and
// their one-time dialog, and its failures.
#include "lib/core/records/passport_choices.h"
#include "lib/ui/carhistory/passport_screen.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/viewers.h"
#include "tests/ui/carhistory/history_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using mtest::HistoryRig;
using mtest::texts;

// Wraps the links in the data field the page reads them from.
rt::Json linksAnswer(rt::Json list) { return rt::Json{{"data", std::move(list)}}; }

// This only begins like a PDF. It is enough here, because the tests check that the PDF page opens
// and not what it draws.
QByteArray pdfBytes() { return QByteArrayLiteral("%PDF-1.4\n%fake\n"); }

TEST(PassportChoices, DaysStepBySevenAboveSevenWithinOneToNinety) {
    std::vector<int> up{7};
    while (up.back() < mer::kShareDaysMax) up.push_back(mer::shareDaysUp(up.back()));
    // From 7 the steps are whole weeks up to 84. The next would be 91, so it is cut to the limit
    // of 90.
    EXPECT_EQ(up, (std::vector<int>{7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 90}));
    std::vector<int> down{90};
    while (down.back() > mer::kShareDaysMin) down.push_back(mer::shareDaysDown(down.back()));
    // Going down starts from 90, so the values are not multiples of seven: 90, 83 and on to 13,
    // then 6. From there the step is a single day.
    EXPECT_EQ(down, (std::vector<int>{90, 83, 76, 69, 62, 55, 48, 41, 34, 27, 20, 13, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(mer::shareDaysUp(1), 2);
    EXPECT_EQ(mer::shareDaysUp(6), 7);
    // At either end the step returns the limit itself and does not wrap around.
    EXPECT_EQ(mer::shareDaysDown(1), 1);
    EXPECT_EQ(mer::shareDaysUp(90), 90);
    EXPECT_EQ(mer::reportLanguageName(QStringLiteral("ckb")), QStringLiteral("کوردی"));
    // A code without a known name comes back unchanged, so a link in such a language still has a
    // label.
    EXPECT_EQ(mer::reportLanguageName(QStringLiteral("de")), QStringLiteral("de"));
}

TEST(PassportScreen, ChosenRecordsSurviveTheRadioAndGoIntoThePdfRequest) {
    HistoryRig r;
    r.record("r1", "Oil change", "2024-03-05", 45000, "IQD");
    // This record has no amount, which the list below must show as a dash.
    r.record("r2", "Brakes", "2024-05-01");
    r.record("r3", "Tyres", "2024-06-01", 120.5, "USD");
    r.h.service.routes["GET /vehicles/v1/shares"] = [](const rt::HttpRequest&) { return FakeAnswer::json(200, linksAnswer(rt::Json::array())); };
    std::vector<QUrlQuery> asked;
    r.h.service.routes["GET /vehicles/v1/passport.pdf"] = [&asked](const rt::HttpRequest& q) {
        // Keeps the query of each PDF request, so the test can compare what was asked for and
        // count the requests.
        asked.emplace_back(q.url);
        return FakeAnswer::status(200, pdfBytes(), {{"Content-Type", "application/pdf"}});
    };
    r.show(mer::PassportScreen());
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("share-none")));
    // The records are listed only once the user chooses to pick them.
    EXPECT_FALSE(r.t.exists(find::byKey("passport-record-r1")));

    r.t.tap(find::byKey("passport-choose"));
    r.t.pump();
    // The second text of a row holds the day and the amount. The amount is isolated as
    // left-to-right, so the number and its currency keep their order inside Arabic or Kurdish
    // text.
    EXPECT_EQ(r.t.text(find::descendant(find::byKey("passport-record-r1"), find::byType<tk::Text>()).at(1)),
              QStringLiteral("Mar 5, 2024 · ") + mer::ltrIsolate(QStringLiteral("45,000 IQD")));
    EXPECT_TRUE(r.t.text(find::descendant(find::byKey("passport-record-r2"), find::byType<tk::Text>()).at(1)).endsWith(u"—"));
    // Ticked in this order: r3 then r1.
    r.t.tap(find::byKey("passport-record-r3"));
    r.t.tap(find::byKey("passport-record-r1"));
    // Going to all records and back must not clear the ticks, which the three checks below
    // confirm.
    r.t.tap(find::byKey("passport-all"));
    r.t.pump();
    r.t.tap(find::byKey("passport-choose"));
    r.t.pump();
    // Looks at the checkbox inside the record's row. A row that is not there counts as not ticked.
    const auto ticked = [&](const char* key) {
        return r.t.selected(find::descendant(find::byKey(QString::fromLatin1(key)), find::byType<tk::Checkbox>())).value_or(false);
    };
    EXPECT_TRUE(ticked("passport-record-r3"));
    EXPECT_TRUE(ticked("passport-record-r1"));
    EXPECT_FALSE(ticked("passport-record-r2"));

    r.t.tap(find::byKey("passport-locale-fr"));
    r.t.tap(find::byKey("passport-receipts"));
    r.t.tap(find::byKey("passport-open"));
    r.t.pumpAndSettle();
    ASSERT_EQ(asked.size(), 1u);
    // The ids go out in the order they were ticked, r3 before r1, not in the order of the list or
    // of their dates. The query is compared fully decoded, so the comma is matched as a plain
    // character.
    EXPECT_EQ(asked[0].toString(QUrl::FullyDecoded), QStringLiteral("locale=fr&records=r3,r1&receipts=1"));
    // The PDF page is open, and both actions wait for it.
    ASSERT_TRUE(r.t.exists(find::byType<mer::PdfViewScreen>()));
    r.t.back();
    r.t.pumpAndSettle();
    // The button must be usable again after coming back, or a second PDF could not be opened.
    EXPECT_TRUE(r.t.enabled(find::byKey("passport-open")));

    // With every record chosen (or none ticked), no record list is sent.
    r.t.tap(find::byKey("passport-all"));
    r.t.tap(find::byKey("passport-open"));
    r.t.pumpAndSettle();
    ASSERT_EQ(asked.size(), 2u);
    // The ticks on r3 and r1 no longer count once all records are chosen, while the language and
    // the receipts choice from the first request stay.
    EXPECT_EQ(asked[1].toString(QUrl::FullyDecoded), QStringLiteral("locale=fr&receipts=1"));
}

TEST(PassportScreen, NewLinkIsShownOnceCopiedAndListedWithoutItsAddress) {
    HistoryRig r;
    rt::Json list = rt::Json::array();
    r.h.service.routes["GET /vehicles/v1/shares"] = [&list](const rt::HttpRequest&) { return FakeAnswer::json(200, linksAnswer(list)); };
    std::optional<rt::Json> sent;
    const char* url = "https://127.0.0.1/p/secret-token";
    r.h.service.routes["POST /vehicles/v1/shares"] = [&](const rt::HttpRequest& q) {
        sent = rt::parseJson(q.body.toStdString());
        rt::Json link = {{"id", "s1"}, {"locale", "ar"}, {"active", true}, {"url", url}, {"accessCount", 0},
                         {"expiresAt", "2099-01-01T00:00:00Z"}};
        // The stored link keeps its url, so the list answer carries the address too. The last
        // check of this test therefore shows that the card itself leaves it out.
        list.push_back(link);
        return FakeAnswer::json(201, link);
    };
    r.show(mer::PassportScreen());
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("share-plus"));
    r.t.tap(find::byKey("share-plus"));
    r.t.pump();
    // Two presses from the starting 7 days give 14 and then 21.
    EXPECT_EQ(r.t.text(find::byKey("share-days")), QStringLiteral("21"));
    r.t.tap(find::byKey("passport-locale-ar"));
    r.t.tap(find::byKey("share-create"));
    r.t.pumpAndSettle();
    ASSERT_TRUE(sent.has_value());
    // The comparison covers the whole body: receipts and personal details are sent as false when
    // the user has not touched them.
    EXPECT_EQ(*sent, (rt::Json{{"locale", "ar"}, {"days", 21}, {"includeReceipts", false}, {"showPersonal", false}}));

    // The dialog holds the address; the buttons stay off while it is open.
    EXPECT_EQ(r.t.text(find::byKey("share-url")), QString::fromLatin1(url));
    EXPECT_TRUE(r.t.widget<tk::Text>(find::byKey("share-url")).args.selectable) << "the address can be selected and copied";
    EXPECT_FALSE(r.t.enabled(find::byKey("share-create")));
    r.t.tap(find::byKey("share-copy"));
    r.t.pump();
    EXPECT_EQ(r.fakes->clipboard->text(), QString::fromLatin1(url));
    EXPECT_EQ(r.t.snackText(), texts().ppCopied());
    // Copying leaves the dialog open, so the address stays in view until the user closes it.
    EXPECT_TRUE(r.t.exists(find::byKey("share-url")));
    r.t.tap(find::byKey("share-close"));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("share-url")));
    EXPECT_TRUE(r.t.enabled(find::byKey("share-create")));

    // The card: state, language and opens, never the address.
    ASSERT_TRUE(r.t.exists(find::byKey("share-s1")));
    EXPECT_TRUE(r.t.exists(find::byKey("share-state-s1-active")));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("share-s1"), find::text(QStringLiteral("العربية")))));
    EXPECT_TRUE(r.t.exists(find::text(texts().ppLinkOpens(QStringLiteral("0")))));
    // This searches the whole page and not just the card, after the dialog has been closed.
    EXPECT_FALSE(r.t.exists(find::textContaining(QStringLiteral("secret-token"))));
}

TEST(PassportScreen, LinkStatesLanguagesAndRevoking) {
    HistoryRig r;
    // All three links say they are active, so the state cannot come from that field alone: a
    // revocation date or an expiry in the past overrides it.
    rt::Json list = rt::Json::array({
        {{"id", "a"}, {"locale", "en"}, {"active", true}},                                          // no expiry: active
        {{"id", "b"}, {"locale", "de"}, {"active", true}, {"revokedAt", "2024-01-01T00:00:00Z"}},  // revoked
        {{"id", "c"}, {"locale", "fr"}, {"active", true}, {"expiresAt", "2000-01-01T00:00:00Z"}},  // past
    });
    r.h.service.routes["GET /vehicles/v1/shares"] = [&list](const rt::HttpRequest&) { return FakeAnswer::json(200, linksAnswer(list)); };
    int deletes = 0;
    r.h.service.routes["DELETE /vehicles/v1/shares/a"] = [&](const rt::HttpRequest&) {
        // The first delete fails and leaves the list alone. The second marks the link as revoked
        // in the same list the GET route answers from.
        if (++deletes == 1) return FakeAnswer::json(500, {{"error", "boom"}});
        list[0]["revokedAt"] = "2024-02-01T00:00:00Z";
        return FakeAnswer::status(204);
    };
    r.show(mer::PassportScreen());
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("share-state-a-active")));
    EXPECT_TRUE(r.t.exists(find::byKey("share-state-b-revoked")));
    EXPECT_TRUE(r.t.exists(find::byKey("share-state-c-expired")));
    // A link without an expiry shows a dash in its place, and the unnamed language of the next
    // link shows as its bare code.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("share-a"), find::text(texts().ppLinkExpires(QStringLiteral("—"))))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("share-b"), find::text(QStringLiteral("de")))));
    EXPECT_TRUE(r.t.exists(find::byKey("share-revoke-a")));
    // Only a link that is still active offers to be revoked. The revoked and the expired one have
    // no such button.
    EXPECT_FALSE(r.t.exists(find::byKey("share-revoke-b")));
    EXPECT_FALSE(r.t.exists(find::byKey("share-revoke-c")));

    // Cancelled: nothing sent. Refused: a snack, the list as it was. Then revoked.
    r.t.tap(find::byKey("share-revoke-a"));
    r.t.pumpAndSettle();
    r.t.tap(find::text(texts().cancel()));
    r.t.pumpAndSettle();
    // The counter is still 0, so cancelling the dialog sent no request at all.
    EXPECT_EQ(deletes, 0);
    // The first round meets the 500 answer and the second succeeds. That the second can tap the
    // same button shows that a failure leaves the link active.
    for (int attempt = 0; attempt < 2; ++attempt) {
        r.t.tap(find::byKey("share-revoke-a"));
        r.t.pumpAndSettle();
        // The search is limited to the dialog, so that a button with the same words on the page
        // behind it is not tapped by mistake.
        r.t.tap(find::descendant(find::byType<tk::AlertDialog>(), find::text(texts().ppRevoke())));
        r.t.pumpAndSettle();
    }
    EXPECT_EQ(deletes, 2);
    EXPECT_TRUE(r.t.exists(find::byKey("share-state-a-revoked")));
}

TEST(PassportScreen, FailuresAreToldWhereTheyHappenAndTheButtonWorksAgain) {
    HistoryRig r;
    r.h.service.routes["GET /vehicles/v1/shares"] = [](const rt::HttpRequest&) { return FakeAnswer::json(500, {{"error", "boom"}}); };
    int pdfs = 0;
    r.h.service.routes["GET /vehicles/v1/passport.pdf"] = [&pdfs](const rt::HttpRequest&) {
        // The first request fails on the connection itself, with no HTTP answer. The second
        // succeeds without a content type header, and the page must open from the bytes all the
        // same.
        return ++pdfs == 1 ? FakeAnswer::fail(QStringLiteral("connection refused")) : FakeAnswer::status(200, pdfBytes());
    };
    r.show(mer::PassportScreen());
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("share-error")));
    // A failed list must end the loading state and not show it next to the error.
    EXPECT_FALSE(r.t.exists(find::byKey("share-loading")));

    r.t.tap(find::byKey("passport-open"));
    r.t.pumpAndSettle();
    ASSERT_TRUE(r.t.exists(find::byKey("passport-error")));
    EXPECT_FALSE(r.t.exists(find::byType<mer::PdfViewScreen>()));
    EXPECT_TRUE(r.t.enabled(find::byKey("passport-open")));
    // The same button serves as the retry: the second request gets its bytes and the PDF page
    // opens.
    r.t.tap(find::byKey("passport-open"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byType<mer::PdfViewScreen>()));
}

TEST(PassportScreen, WithoutACarNothingIsAsked) {
    // This is the plain rig, because HistoryRig would put a car on the service.
    mtest::ScreenRig r;
    r.h.withFeatures = true;
    r.h.start();
    r.show(mer::PassportScreen());
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("passport-open"));
    r.t.tap(find::byKey("share-create"));
    r.t.pumpAndSettle();
    // With no car the list is never requested, so the links part stays in its loading state.
    EXPECT_TRUE(r.t.exists(find::byKey("share-loading")));
    // The trace is searched for both the list and the PDF paths, so it covers the opening of the
    // page as well as the two taps.
    for (const QString& line : r.h.trace) EXPECT_FALSE(line.contains(u"/shares") || line.contains(u"passport")) << line.toStdString();
}

}  // namespace
