// The assistant actions: the car summary, the review stamp, the consent
// rule of reviews, and kept answers of the offline pack.
#include "tests/controller/actions_fixture.h"

#include "lib/core/diagnosis/scan_history.h"
#include "runtime/time.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using ctest::ActionsFixture;
using ctest::FakeAnswer;

// Checks what the controller tells the assistant about a car and when it asks anything at all.
// Each test starts the controller with begin(), then drives one action to its end with run() and
// reads the result or the requests that were sent. Stored values and blobs have to be in place
// before begin(), and a second begin() over the same store serves as a restart. Scans go straight
// into the history of "v 1", and the summary and the review stamp are then computed from that
// history.
struct ActionsAssistantTest : ActionsFixture {
    void addScan(rt::Instant at, QStringList stored, QStringList permanent, QStringList pending, bool simulated,
                 std::optional<double> voltage = std::nullopt, bool answered = true) {
        mer::SavedScan s;
        s.at = at;
        s.stored = std::move(stored);
        s.permanent = std::move(permanent);
        s.pending = std::move(pending);
        s.simulated = simulated;
        s.voltage = voltage;
        s.answered = answered;
        run(app->scans().add(QStringLiteral("v 1"), s));
    }
    // Numbers run up from 100, so codes("P0", 3) gives P0100, P0101 and P0102.
    static QStringList codes(const char* prefix, int n) {
        QStringList out;
        for (int i = 0; i < n; ++i) out << QString::fromLatin1(prefix) + QString::number(100 + i);
        return out;
    }
};

TEST_F(ActionsAssistantTest, TheSummaryIsCutToTwelveCodesInStatusOrder) {
    begin();
    addScan(rt::utcTime(2026, 4, 1), {"P0001"}, {}, {}, false);
    // 10 stored, 3 permanent and 2 pending codes make 15, three more than the summary may hold.
    // This is also the newest real scan, so P0001 from the day before must not appear.
    addScan(rt::utcTime(2026, 4, 2, 9, 30), codes("P0", 10), codes("P1", 3), codes("P2", 2), false, 12.4);
    addScan(rt::utcTime(2026, 4, 3), {"P0999"}, {}, {}, true);  // simulated: left out
    const rt::Json summary = app->assistantPayload("v 1");
    const rt::Json& list = summary["scan"]["codes"];
    // An assertion that stops the test, because the lines below index up to 11.
    ASSERT_EQ(list.size(), 12u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(list[i]["status"], "stored");
        EXPECT_EQ(list[i]["code"], "P0" + std::to_string(100 + i));
    }
    // The ten stored codes leave two places: P1100 and P1101 take them, while P1102 and both
    // pending codes are cut.
    EXPECT_EQ(list[10], (rt::Json{{"code", "P1100"}, {"status", "permanent"}}));
    EXPECT_EQ(list[11], (rt::Json{{"code", "P1101"}, {"status", "permanent"}}));
    EXPECT_EQ(summary["scan"]["voltage"], 12.4);
    EXPECT_EQ(summary["lastScanAt"], "2026-04-02T09:30:00.000Z");
    // The keys are compared in order as well as by name; sorted by name, insights would come
    // first.
    std::vector<std::string> keys;
    for (auto it = summary.begin(); it != summary.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"scan", "insights", "lastScanAt"}));
}

// A scan the car did not answer says nothing of its codes: the summary is
// of the last scan the car answered.
TEST_F(ActionsAssistantTest, TheSummaryPassesOverAScanTheCarDidNotAnswer) {
    begin();
    addScan(rt::utcTime(2026, 4, 1, 9, 30), {"P0420"}, {}, {}, false, 12.5);
    addScan(rt::utcTime(2026, 4, 2), {}, {}, {}, false, 12.1, false);
    const rt::Json summary = app->assistantPayload("v 1");
    // The voltage must come from the same scan as the codes: 12.5, not the 12.1 of the later scan
    // without an answer.
    EXPECT_EQ(summary["scan"], (rt::Json{{"codes", {{{"code", "P0420"}, {"status", "stored"}}}}, {"voltage", 12.5}}));
    EXPECT_EQ(summary["lastScanAt"], "2026-04-01T09:30:00.000Z");

    // With the history emptied, the unanswered scan is the sole one left, and both keys must be
    // absent rather than null.
    run(app->scans().drop(QStringLiteral("v 1")));
    addScan(rt::utcTime(2026, 4, 2), {}, {}, {}, false, 12.1, false);
    const rt::Json silent = app->assistantPayload("v 1");
    EXPECT_FALSE(silent.contains("scan"));
    EXPECT_FALSE(silent.contains("lastScanAt"));
}

TEST_F(ActionsAssistantTest, OnlySimulatedScansGiveOnlyInsights) {
    begin();
    addScan(rt::utcTime(2026, 4, 1), {"P0420"}, {}, {}, true);
    // Comparing the whole object also proves that neither scan nor lastScanAt is there.
    EXPECT_EQ(app->assistantPayload("v 1"), (rt::Json{{"insights", rt::Json::array()}}));
}

TEST_F(ActionsAssistantTest, TheStampHoldsWithinADayAndAcrossRestartsAndMovesWithItsInputs) {
    begin();
    addScan(rt::utcTime(2026, 4, 2), {"P0420"}, {}, {}, false, 12.6);
    const QString first = app->reviewStamp(vehicle());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(app->reviewStamp(vehicle()), first);
    // The store outlives the controller, so the new one must reach the same stamp from what was
    // saved.
    begin();
    EXPECT_EQ(app->reviewStamp(vehicle()), first) << "the same inputs after a restart";

    run(app->agreeToAi());
    const QString agreed = app->reviewStamp(vehicle());
    EXPECT_NE(agreed, first);

    // The fake clock starts at midnight UTC; later the same day changes nothing.
    const auto day = rt::isoUtcFull(clock.now()).left(10);
    // 23 hours after midnight is 23:00 on the same day; the 2 hours added further down make it
    // 01:00 on the next.
    clock.advance(std::chrono::hours(23));
    ASSERT_EQ(rt::isoUtcFull(clock.now()).left(10), day);
    EXPECT_EQ(app->reviewStamp(vehicle()), agreed);
    clock.advance(std::chrono::hours(2));
    EXPECT_NE(app->reviewStamp(vehicle()), agreed) << "the next day";
    // Taken after the day has changed, so that the saved entry is the one thing that differs in
    // the last comparison.
    const QString nextDay = app->reviewStamp(vehicle());

    // The car stands at 1000 km, so an entry with 2000 raises its odometer.
    run(app->saveEntry("v 1", "loan", {{"outKm", 2000}}));
    EXPECT_NE(app->reviewStamp(vehicle()), nextDay) << "the odometer moved";
    settle();
}

TEST_F(ActionsAssistantTest, NoReviewIsAskedWhileTheAssistantIsOnAndTheOwnerHasNotAgreed) {
    begin();
    // The assistant is available but the reply has no "granted", which counts as not agreed.
    replies[QStringLiteral("GET /me/ai")] = FakeAnswer::json(200, {{"available", true}, {"limit", 5}, {"used", 0}});
    // A good reply is ready for the review, so its count stays at 0 because nothing was sent, not
    // because a call failed.
    replies[QStringLiteral("POST /vehicles/v%201/ai/review")] = FakeAnswer::json(200, rt::Json::object());
    const int before = notified;
    EXPECT_FALSE(run(app->reviewCar(true, false)));
    EXPECT_EQ(sentCount("GET /me/ai"), 1);
    EXPECT_EQ(sentCount("POST /vehicles/v%201/ai/review"), 0);
    EXPECT_GT(notified, before);

    // The assistant off for the account: the review goes, never deep.
    replies[QStringLiteral("GET /me/ai")] = FakeAnswer::json(200, {{"available", false}});
    run(app->reviewCar(true, true));
    const auto reviews = sent(QStringLiteral("POST /vehicles/v%201/ai/review"));
    ASSERT_EQ(reviews.size(), 1u);
    // The body is compared whole: the second argument was true, yet no field for it may be sent.
    EXPECT_EQ(bodyOf(reviews[0]), (rt::Json{{"insights", rt::Json::array()}, {"force", true}}));
}

TEST_F(ActionsAssistantTest, AQuestionAboutACarOnlyHereUploadsItFirst) {
    store("garage.vehicles", rt::Json::array({{{"id", "v 1"}, {"usageCountry", "IQ"}, {"_dirty", true}}}));
    // The service lists no cars, so the dirty one in the store exists on this device alone.
    service.vehicles = rt::Json{{"data", rt::Json::array()}};
    begin();
    replies[QStringLiteral("POST /vehicles/v%201/ai/ask")] = FakeAnswer::json(200, {{"answer", "ok"}});
    run(app->askAi("why?", false, std::nullopt));
    const auto& all = http.requests();
    int upload = -1;
    int ask = -1;
    // Keeps the first upload and the last question. If no question is sent, ask stays -1 and the
    // final comparison fails too.
    for (int i = 0; i < all.size(); ++i) {
        const QString line = lineOf(all[i]);
        if (line == u"PUT /vehicles/v%201" && upload < 0) upload = i;
        if (line == u"POST /vehicles/v%201/ai/ask") ask = i;
    }
    ASSERT_GE(upload, 0);
    EXPECT_LT(upload, ask);
}

TEST_F(ActionsAssistantTest, KeptAnswersNeedAccessAndThePackInTheAppLanguage) {
    storeText("prefs.locale", "fr");
    store("ai.access", {{"available", true}, {"granted", true}, {"limit", 5}, {"used", 0}});
    store("ai.pack", rt::Json::object());
    const rt::Json pack = {{"locale", "fr"},
                           {"cases", rt::Json::array({{{"id", 1}, {"codes", {"P0420"}}, {"answer", "Le catalyseur"},
                                                       {"approved", true}}})}};
    // The answers are read from this blob; the "ai.pack" entry in the store is an empty object
    // here.
    run(blobs.write(QStringLiteral("ai-pack"), QByteArray::fromStdString(rt::dumpJson(pack))));
    begin();
    const auto kept = app->keptAnswer(QStringLiteral("P0420"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->answer, "Le catalyseur");
    // The language changes without a restart, so the match between pack and language has to be
    // checked again at the lookup.
    run(app->setLocaleChoice("en"));
    EXPECT_FALSE(app->keptAnswer(QStringLiteral("P0420"))) << "the pack is in another language";
}

}  // namespace
