// The repair case screen and the workshop's offer screen against the
// scripted service: the offer and its answers, the poll, answers that
// overlap, and the offer form.
#include "lib/ui/buyer/case_screen.h"

#include "lib/ui/buyer/offer_screen.h"
#include "runtime/time.h"
#include "tests/ui/buyer/buyer_fixture.h"
#include "tests/ui/diagnosis/outlook_fixture.h"

namespace buyer_test {
namespace {

using mer::CaseScreen;

// Plays the service for one case. The routes read `shown`, `loadDelay` and `actionAnswer` when a
// request comes in, so a test changes these members to decide what the next poll or action brings,
// then looks at `loads` and `posts` for what the page asked and sent.
class CaseTest : public BuyerScreens {
protected:
    // The case as the service answers it; `status` of its one offer.
    rt::Json caseJson(const char* title, const char* offerStatus = "sent", rt::Json times = rt::Json::array()) {
        rt::Json offers = rt::Json::array();
        // A null status gives a case without an offer; otherwise there is one, and `times` become
        // its slots.
        if (offerStatus)
            offers.push_back({{"id", 5}, {"low", 100000}, {"high", 150000}, {"currency", "IQD"}, {"status", offerStatus},
                              {"time", "two hours"}, {"slots", times}});
        return {{"id", 9},
                {"status", "offered"},
                {"title", title},
                {"open", true},
                {"talk", true},
                {"car", {{"name", "Camry"}, {"year", 2015}, {"plate", "12345 B"}, {"km", 150000}}},
                {"codes", {{{"code", "P0420"}, {"title", "Catalyst below threshold"}, {"urgency", "soon"}}, {{"code", "P0171"}, {"cleared", true}}}},
                {"shop", {{"name", "Hadi Garage"}, {"phone", "+9647701234567"}}},
                {"name", "Ali"},
                {"messages", {{{"id", 1}, {"from", "shop"}, {"text", "Bring it in"}, {"at", "2026-03-01T09:00:00Z"}}, {{"id", 2}, {"text", "in"}}}},
                {"offers", offers}};
    }
    void serve(bool asPlace) {
        // The owner and the workshop reach the same case through different paths, and just the
        // chosen side gets routes.
        const QString root = asPlace ? QStringLiteral("/shop/cases/9") : QStringLiteral("/me/cases/9");
        h.service.routes[QStringLiteral("GET ") + root] = [this](const rt::HttpRequest&) {
            ++loads;
            // The body is fixed when the request arrives and delivered after the delay, so a slow
            // answer carries the state as it was when asked.
            return mtest::FakeAnswer::json(200, shown).after(loadDelay);
        };
        // `action` is captured by copy because it changes with each turn of the loop. The actions
        // share one answer, so `posts` is what tells them apart.
        for (const char* action : {"/messages", "/offers/5", "/offers", "/close", "/arrived"})
            h.service.routes[QStringLiteral("POST ") + root + QString::fromLatin1(action)] = [this, action](const rt::HttpRequest& r) {
                posts.push_back({QString::fromLatin1(action), rt::Json::parse(r.body.toStdString())});
                return actionAnswer;
            };
    }
    void open(bool asPlace = false, const char* lang = "en") {
        // The catalog has to be in place before the app starts, and the routes before the page is
        // mounted, since it loads the case at once.
        outlook_test::keepTestCatalog(h);
        start(false);
        serve(asPlace);
        mount(std::make_shared<CaseScreen>(CaseScreen::Args{.caseId = 9, .asPlace = asPlace}), lang);
        pumpFor(rt::milliseconds(200));
    }
    // One poll period, and the answer it brings.
    void tick() {
        // Moving on by one whole period makes the poll due; the two frames after it let the answer
        // come in and be drawn.
        t.pump(mer::kCasePoll);
        t.pump();
        t.pump();
    }
    // Counted from the tester's clock, so a negative span is a passed time whatever the day of the
    // run.
    std::string iso(rt::Micros fromNow) { return rt::isoUtc(t.clock().now() + fromNow).toStdString(); }

    rt::Json shown = caseJson("Catalyst");
    // Its title and offer status differ from those of `shown`, so a test can see whether the page
    // took over an action's answer.
    mtest::FakeAnswer actionAnswer = mtest::FakeAnswer::json(200, caseJson("Answered", "accepted"));
    rt::Micros loadDelay{0};
    int loads = 0;
    std::vector<std::pair<QString, rt::Json>> posts;
};

TEST(OfferPrice, OneAmountOrTwoEachWithItsCurrency) {
    const auto priced = [](double low, double high, const char* currency) {
        mer::CaseOffer o;
        o.low = mer::Num(low);
        o.high = mer::Num(high);
        o.currency = QString::fromLatin1(currency);
        return mer::offerPriceText(o);
    };
    // Equal ends of the range are written as one amount.
    EXPECT_EQ(priced(150000, 150000, "IQD"), mer::ltrIsolate(QStringLiteral("150,000 IQD")));
    // Each amount is isolated with its own currency and the dash stays outside, so the two keep
    // their inner order in right-to-left text. The half is kept, not rounded.
    EXPECT_EQ(priced(100, 150.5, "IQD"), mer::ltrIsolate(QStringLiteral("100 IQD")) + QStringLiteral(" – ") + mer::ltrIsolate(QStringLiteral("150.5 IQD")));
    // Without a currency no currency is written, and nothing hangs after the amounts.
    EXPECT_EQ(priced(100, 150.5, ""), mer::ltrIsolate(QStringLiteral("100")) + QStringLiteral(" – ") + mer::ltrIsolate(QStringLiteral("150.5")));
}

TEST_F(CaseTest, TheOwnerPicksAFutureTimeAndAccepts) {
    open();
    // One passed time and two to come, so the position in the list and the button's number no
    // longer agree.
    shown = caseJson("Catalyst", "sent", {iso(-rt::hours(2)), iso(rt::hours(20)), iso(rt::hours(44))});
    // The next poll brings the times.
    tick();
    ASSERT_TRUE(shows("offer-5"));
    EXPECT_EQ(text("case-car"), mer::autoIsolate("Camry") + " · " + mer::autoIsolate("2015") + " · " + mer::autoIsolate("12345 B") + " · " +
                                    mer::autoIsolate("150,000 km"));
    // Two amounts, each with its currency.
    EXPECT_EQ(text("offer-price-5"), mer::ltrIsolate(QStringLiteral("100,000 IQD")) + QStringLiteral(" – ") + mer::ltrIsolate(QStringLiteral("150,000 IQD")));
    EXPECT_TRUE(shows("slot-0"));
    EXPECT_TRUE(shows("slot-1"));
    EXPECT_FALSE(shows("slot-2")) << "the passed time is not offered";
    // With times on offer, accepting goes through one of them and the plain button is absent.
    EXPECT_FALSE(shows("offer-yes-5"));

    tapKey("slot-1");
    ASSERT_TRUE(t.exists(find::textContaining(QStringLiteral("Accept "))));
    tapKey("confirm-yes");
    pumpFor(rt::milliseconds(200));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, "/offers/5");
    EXPECT_EQ(posts[0].second["yes"], true);
    // The buttons are numbered after the passed time is left out: slot-1 is the time 44 hours
    // ahead, entry 2 in the service's list. The time itself is sent, not the number.
    EXPECT_EQ(posts[0].second["slot"], shown["offers"][0]["slots"][2]);
    // The new title comes from the answer to the action, without waiting for a poll.
    EXPECT_EQ(text("case-title"), "Answered");
    EXPECT_TRUE(shows("offer-cancel-5"));
    leave();
}

TEST_F(CaseTest, AnOfferWithoutTimesHasOneAcceptButtonAndPassedTimesNone) {
    open();
    ASSERT_TRUE(shows("offer-yes-5"));
    EXPECT_TRUE(shows("offer-no-5"));
    // The only time has passed, so there is nothing to accept, but the offer can still be refused.
    shown = caseJson("Catalyst", "sent", {iso(-rt::hours(30))});
    tick();
    EXPECT_FALSE(shows("offer-yes-5"));
    EXPECT_TRUE(shows("offer-slots-gone"));
    tapKey("offer-no-5");
    pumpFor(rt::milliseconds(200));
    ASSERT_EQ(posts.size(), 1u);
    // The whole body is compared: a refusal names no slot.
    EXPECT_EQ(posts[0].second, (rt::Json{{"yes", false}}));
    leave();
}

TEST_F(CaseTest, AnOlderAnswerNeverReplacesANewerOne) {
    open();
    // The next poll's answer is slow and holds the old state; an action
    // started meanwhile answers at once with the new one.
    loadDelay = rt::seconds(2);
    tick();
    // The first load and the poll now under way make two.
    const int polls = loads;
    EXPECT_GE(polls, 2);
    // `shown` still says "Catalyst", so the two answers can be told apart by their titles.
    actionAnswer = mtest::FakeAnswer::json(200, caseJson("After the message"));
    t.enterText(find::byKey("case-text"), QStringLiteral("  When can I come?  "));
    tapKey("case-send");
    pumpFor(rt::milliseconds(100));
    EXPECT_EQ(text("case-title"), "After the message");
    EXPECT_EQ(t.controller(find::byKey("case-text"))->text(), "") << "sent: the field is cleared";
    EXPECT_EQ(posts.at(0).second, (rt::Json{{"text", "When can I come?"}}));
    // Three seconds are past the delay of two, so the old answer has come in by now and must have
    // been dropped.
    pumpFor(rt::seconds(3));
    EXPECT_EQ(text("case-title"), "After the message") << "the late poll answer is older";
    leave();
}

TEST_F(CaseTest, ThePollWaitsWhileSomethingCoversThePageOrAnActionRuns) {
    open();
    const int first = loads;
    tick();
    EXPECT_EQ(loads, first + 1);
    tapKey("case-close");  // the confirmation dialog covers the page
    ASSERT_TRUE(t.exists(find::text("Close this conversation?")));
    // Two periods go by under the dialog, and polls missed there are not made up for: after it
    // closes, one period brings one load.
    tick();
    tick();
    EXPECT_EQ(loads, first + 1) << "no poll under a dialog";
    tapKey("confirm-no");
    tick();
    EXPECT_EQ(loads, first + 2);

    // An empty message sends nothing; a failed one keeps the text.
    t.enterText(find::byKey("case-text"), QStringLiteral("   "));
    // Blanks alone count as no message, so nothing is posted.
    tapKey("case-send");
    EXPECT_TRUE(posts.empty());
    actionAnswer = mtest::FakeAnswer::json(500, {{"error", {{"code", "server_error"}}}});
    t.enterText(find::byKey("case-text"), QStringLiteral("Hello"));
    tapKey("case-send");
    pumpFor(rt::milliseconds(200));
    EXPECT_TRUE(t.snackShown());
    // The text stays in the field after a failure, so it can be sent again without typing.
    EXPECT_EQ(t.controller(find::byKey("case-text"))->text(), "Hello");
    EXPECT_EQ(text("case-title"), "Catalyst");
    leave();
}

TEST_F(CaseTest, TheWorkshopSendsAnOfferFromItsForm) {
    shown = caseJson("Catalyst", nullptr);
    open(true);
    EXPECT_EQ(text("case-offer"), "Send a price and times");
    tapKey("case-offer");
    t.pump();
    ASSERT_TRUE(t.exists(find::byType<mer::OfferScreen>()));
    // A price that cannot be read is stopped in the form, before a request is made.
    t.enterText(find::byKey("offer-low"), QStringLiteral("about"));
    tapKey("offer-send");
    EXPECT_EQ(text("offer-problem"), "Write a proper price.");
    EXPECT_TRUE(posts.empty());
    // 120,000 in Arabic digits with the Arabic thousands mark; it has to go out as plain "120000".
    t.enterText(find::byKey("offer-low"), QStringLiteral("١٢٠٬٠٠٠"));
    t.enterText(find::byKey("offer-time"), QStringLiteral("two hours"));
    actionAnswer = mtest::FakeAnswer::json(200, caseJson("With a price"));
    tapKey("offer-send");
    pumpFor(rt::milliseconds(200));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, "/offers");
    // Compared as text, so the order of the members counts too. The upper price was left blank and
    // is not sent.
    EXPECT_EQ(posts[0].second.dump(), R"({"low":"120000","currency":"IQD","time":"two hours","slots":[]})");
    EXPECT_FALSE(t.exists(find::byType<mer::OfferScreen>()));
    EXPECT_EQ(text("case-title"), "With a price");
    // The answer now holds an offer, so the same button offers to change it.
    EXPECT_EQ(text("case-offer"), "Change the price");
    leave();
}

// The workshop reads the case's car from the catalog: a plan for the open
// codes, and the faults cars of this kind most often have with them. The
// outlook is asked for once per car kind; a refused ask leaves the likely
// faults away without an error and is not repeated by the poll.
struct LikelyCase {
    // `outlookStatus` is what the service would answer if asked, and `likely` whether the faults
    // are then shown.
    const char* variant;
    int outlookStatus;
    bool likely;
};
class CaseLikelyTest : public CaseTest, public ::testing::WithParamInterface<LikelyCase> {};

TEST_P(CaseLikelyTest, TheWorkshopSeesAPlanAndTheLikelyFaultsOfTheCarKind) {
    const LikelyCase c = GetParam();
    shown = caseJson("Catalyst", nullptr);
    shown["variantId"] = c.variant;
    int asked = 0;
    QString askedFor;
    h.service.routes[QStringLiteral("GET /faults/outlook")] = [&](const rt::HttpRequest& r) {
        ++asked;
        askedFor = r.url.query();
        if (c.outlookStatus != 200) return mtest::FakeAnswer::json(c.outlookStatus, {{"error", {{"code", "server_error"}}}});
        // One fault for the open P0420 and one for P0171, which the case marks as cleared, so the
        // second must stay hidden even when the answer brings it.
        return mtest::FakeAnswer::json(200, outlook_test::outlookOf({outlook_test::fault("cat", "Worn catalyst", {{"codes", {"P0420"}}}),
                                                                    outlook_test::fault("lean", "Air leak", {{"codes", {"P0171"}}})}));
    };
    open(true);
    ASSERT_TRUE(shows("case-head"));
    EXPECT_TRUE(shows("case-plan")) << "the open code is explained";
    // With the first load these make three answers for the case, against which the single outlook
    // request is counted.
    tick();
    tick();
    EXPECT_GE(loads, 3);
    EXPECT_EQ(shows("case-likely"), c.likely);
    EXPECT_EQ(shows("case-fault-cat"), c.likely);
    EXPECT_FALSE(shows("case-fault-lean")) << "P0171 is gone from the car";
    EXPECT_FALSE(t.snackShown());
    if (QString::fromLatin1(c.variant) == u"cor-a") {
        // This holds for the refused request as well, so the page must remember having asked and
        // not just a good answer.
        EXPECT_EQ(asked, 1) << "once per car kind, whatever the poll brings";
        EXPECT_EQ(askedFor, "variantId=cor-a");
    } else {
        EXPECT_EQ(asked, 0) << "no outlook for a car the catalog does not know";
    }
    leave();
}

// The last row would get a good answer, so its lack of likely faults comes from the unknown car
// and not from the service.
INSTANTIATE_TEST_SUITE_P(Kinds, CaseLikelyTest,
                         ::testing::Values(LikelyCase{"cor-a", 200, true}, LikelyCase{"cor-a", 500, false}, LikelyCase{"unknown", 200, false}));

}  // namespace
}  // namespace buyer_test
