// The public history settings of a car: switching it on only after the owner
// agrees, the records box, what a refused owner may still do, the accidents
// list, a car shared with the user, and failures.
#include "lib/ui/carhistory/history_share_screen.h"
#include "tests/ui/carhistory/history_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using mtest::HistoryRig;
using mtest::texts;

// Plays the service for one car's settings: GET returns current and PUT changes it, as a real
// store would. The handlers capture this, so a rig must stay where it was built. Tests change
// current before open to choose the starting state.
struct ShareRig : HistoryRig {
    ShareRig() {
        h.service.routes["GET /vehicles/v1/history-share"] = [this](const rt::HttpRequest&) {
            ++loads;
            return FakeAnswer::json(200, current);
        };
        h.service.routes["PUT /vehicles/v1/history-share"] = [this](const rt::HttpRequest& q) {
            const rt::Json body = rt::parseJson(q.body.toStdString());
            // The body is recorded before the refusal is decided, so puts also counts the changes
            // the service turned down.
            puts.push_back(body);
            if (refuse) return FakeAnswer::status(503, QByteArrayLiteral("{}"));
            // Only these two fields are taken over. The agreement is part of the request and does
            // not come back in later answers, and a refused request leaves current untouched.
            current["on"] = body["on"];
            current["withRecords"] = body["withRecords"];
            return FakeAnswer::json(200, current);
        };
    }
    void open() {
        show(std::make_shared<mer::CarHistoryShareScreen>(mer::CarHistoryShareScreenArgs{.vehicleId = QStringLiteral("v1")}));
        t.pumpAndSettle();
    }
    // A page without the switch also reads as off here, so tests that care whether it is there
    // look for its key as well.
    bool switchOn() { return t.selected(find::byKey("ah-switch")).value_or(false); }

    // withRecords starts as a text and not a boolean, which is why the first agreed change is
    // expected to send false.
    rt::Json current = {{"on", false}, {"withRecords", "yes"}, {"may", true}, {"accidents", rt::Json::array()}};
    std::vector<rt::Json> puts;
    int loads = 0;
    bool refuse = false;
};

TEST(CarHistoryShareScreen, SwitchesOnOnlyAfterAgreeingAndKeepsTheRecordsChoice) {
    ShareRig r;
    r.open();
    EXPECT_FALSE(r.switchOn());
    EXPECT_TRUE(r.t.exists(find::byKey("ah-none")));
    EXPECT_TRUE(r.t.exists(find::byKey("ah-private")));
    EXPECT_FALSE(r.t.exists(find::byKey("ah-records")));

    // Cancelled agreement: nothing sent, still off.
    r.t.tap(find::byKey("ah-switch"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::text(texts().ahShareAgree())));
    r.t.tap(find::byKey("confirm-no"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.puts.empty());
    EXPECT_FALSE(r.switchOn());

    // Agreed: on, with the records the service last said (a non-true value is false).
    r.t.tap(find::byKey("ah-switch"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("confirm-yes"));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.puts.size(), 1u);
    EXPECT_EQ(r.puts[0].dump(), rt::Json({{"on", true}, {"withRecords", false}, {"agree", true}}).dump());
    EXPECT_TRUE(r.switchOn());
    EXPECT_FALSE(r.t.exists(find::byKey("ah-private")));

    // The records box asks nothing more; switching off sends no agreement.
    r.t.tap(find::byKey("ah-records"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("ah-switch"));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.puts.size(), 3u);
    // While the history is on, a change of the records box still carries the agreement in its
    // body, though no dialog was shown for it.
    EXPECT_EQ(r.puts[1].dump(), rt::Json({{"on", true}, {"withRecords", true}, {"agree", true}}).dump());
    // Switching off keeps the records choice at the true the service last confirmed and leaves the
    // agree field out altogether.
    EXPECT_EQ(r.puts[2].dump(), rt::Json({{"on", false}, {"withRecords", true}}).dump());
    EXPECT_FALSE(r.switchOn());

    // A refused change: a snack, the switch as the service last confirmed.
    r.refuse = true;
    r.t.tap(find::byKey("ah-switch"));
    r.t.pumpAndSettle();
    // The agreement is asked for again although it was given earlier in this test, because the
    // history has been switched off since.
    r.t.tap(find::byKey("confirm-yes"));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.snackText().isEmpty());
    EXPECT_FALSE(r.switchOn());
}

TEST(CarHistoryShareScreen, ABlockedOwnerMaySwitchOffButNotOn) {
    const struct {
        bool on;
        const char* blocker;
        QString text;
    } cases[] = {
        {false, "guest", texts().ahBlockGuest()},
        {false, "unverified", texts().ahBlockUnverified()},
        {true, "vin_missing", texts().ahBlockNoVin()},
    };
    for (const auto& c : cases) {
        ShareRig r;
        // The whole answer is replaced before the page opens, so withRecords is missing here. The
        // empty since is what the page shows as a dash when the history is on.
        r.current = {{"on", c.on}, {"may", false}, {"blocker", c.blocker}, {"since", ""}, {"accidents", rt::Json::array()}};
        r.open();
        EXPECT_EQ(r.t.text(find::byKey("ah-blocker")), c.text) << c.blocker;
        // A blocked owner's switch works only while it is on: enabled for vin_missing, which
        // starts on, and disabled for the two cases that start off.
        EXPECT_EQ(r.t.enabled(find::byKey("ah-switch")), c.on) << c.blocker;
        if (c.on) EXPECT_TRUE(r.t.exists(find::text(texts().ahShareOn(QStringLiteral("—")))));
    }
}

TEST(CarHistoryShareScreen, ListsTheAccidentsAndReloadsOnlyAfterAStoredChange) {
    ShareRig r;
    // The second accident has no photos field and a damage value the page has no name for. Its
    // line is therefore an empty name, the separator and a count of 0.
    r.current["accidents"] = rt::Json::array({{{"id", "a1"}, {"happenedOn", "2024-03-05"}, {"damage", "heavy"}, {"photos", 2}},
                                              {{"id", "a2"}, {"happenedOn", "2023-11-20"}, {"damage", "scratch"}}});
    r.open();
    EXPECT_FALSE(r.t.exists(find::byKey("ah-none")));
    // Gives the second text of an accident's row, the damage and photo line. The first text, at
    // index 0, is the date.
    const auto line = [&](const char* key) {
        return r.t.text(find::descendant(find::byKey(QString::fromLatin1(key)), find::byType<tk::Text>()).at(1));
    };
    EXPECT_EQ(r.t.text(find::descendant(find::byKey("ah-acc-a1"), find::byType<tk::Text>()).at(0)),
              texts().ahAccidentOn(QStringLiteral("Mar 5, 2024")));
    EXPECT_EQ(line("ah-acc-a1"), texts().ahDamageHeavy() + QStringLiteral(" · ") + texts().ahPhotoCount(2));
    EXPECT_EQ(line("ah-acc-a2"), QStringLiteral(" · ") + texts().ahPhotoCount(0));

    // Leaving the accident page without a stored change reloads nothing.
    EXPECT_EQ(r.loads, 1);
    r.t.tap(find::byKey("ah-acc-a1"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.routes().last(), "CarAccidentScreen");
    EXPECT_EQ(r.t.text(find::byKey("ah-photos")), texts().ahPhotos(2)) << "the page edits the accident tapped";
    r.t.back();
    r.t.pumpAndSettle();
    EXPECT_EQ(r.loads, 1);

    // After a stored change it reloads.
    r.h.service.routes["PUT /vehicles/v1/accidents/a1"] = [](const rt::HttpRequest&) {
        // The route is added only now, so the earlier visit to the accident page could not have
        // stored anything through it.
        return FakeAnswer::json(200, {{"id", "a1"}, {"happenedOn", "2024-03-05"}, {"photos", 2}});
    };
    r.t.tap(find::byKey("ah-acc-a1"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("ah-save"));
    r.t.pumpAndSettle();
    r.t.back();
    r.t.pumpAndSettle();
    EXPECT_NE(r.t.routes().last(), "CarAccidentScreen");
    // One load came from opening the page and one from returning after the save. The visit without
    // a save added none.
    EXPECT_EQ(r.loads, 2);
}

TEST(CarHistoryShareScreen, ACarSharedWithTheUserShowsOnlyTheNotice) {
    ShareRig r;
    // The fixture has already put v1 on the service as the user's own car. This puts it there
    // again as a shared one, before the page opens.
    r.carOnService({{"id", "v1"}, {"usageCountry", "IQ"}, {"shared", true}});
    r.open();
    EXPECT_TRUE(r.t.exists(find::text(texts().ahOwnerOnly())));
    EXPECT_FALSE(r.t.exists(find::byKey("ah-switch")));
    // The settings are not even requested for a car that belongs to someone else.
    EXPECT_EQ(r.loads, 0);
}

TEST(CarHistoryShareScreen, AFailedFirstLoadOffersARetry) {
    ShareRig r;
    bool down = true;
    // The handler reads down through a reference at each call, so clearing the flag later makes
    // the same route succeed for the retry.
    r.h.service.routes["GET /vehicles/v1/history-share"] = [&](const rt::HttpRequest&) {
        return down ? FakeAnswer::status(500, QByteArrayLiteral("{}")) : FakeAnswer::json(200, r.current);
    };
    r.open();
    EXPECT_TRUE(r.t.exists(find::byKey("gw-problem")));
    EXPECT_FALSE(r.t.exists(find::byKey("ah-switch")));
    down = false;
    r.t.tap(find::byKey("gw-retry"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("ah-switch")));
}

}  // namespace
