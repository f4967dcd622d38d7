// The idea board: sending, voting, deleting a pending idea, and the
// refusals told in the note.
#include "lib/ui/papers/ideas_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/controls/choice.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_ideas_screen_test {

using mtest::FakeAnswer;
using mtest::PapersRig;
using mtest::texts;

// Runs the idea board against faked routes that answer from the rig's own members. A test sets
// board or postAnswer to decide what the page gets, and reads sent to see which changes the page
// asked for, in order. Loading the board is not recorded there, so the counts cover sending,
// voting and deleting only.
struct IdeasRig : PapersRig {
    IdeasRig() : PapersRig("en", false) {
        // The lambdas read board and postAnswer when a request arrives, so values a test sets
        // after construction still count. They hold this rig's address, so the rig has to stay in
        // place while the routes are in use.
        h.service.routes["GET /ideas"] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, board); };
        h.service.routes["POST /ideas"] = [this](const rt::HttpRequest& q) {
            sent << QString::fromUtf8(q.body);
            return postAnswer;
        };
        h.service.routes["PUT /ideas/7/vote"] = [this](const rt::HttpRequest& q) {
            sent << QString::fromUtf8(q.body);
            return FakeAnswer::json(200, rt::Json::object());
        };
        h.service.routes["DELETE /ideas/9"] = [this](const rt::HttpRequest&) {
            sent << QStringLiteral("drop 9");
            return FakeAnswer::status(204);
        };
    }
    // The three ideas differ in what they allow: 7 is planned and already has this user's vote, 8
    // is done and closed to votes, and 9 is pending and can be dropped. Some fields are left out
    // on purpose of each idea, such as voted on 8, so the page must cope without them.
    rt::Json board{{"canVote", true},
                   {"data", {{{"id", 7}, {"text", "Dark maps"}, {"status", "planned"}, {"votes", 3}, {"voted", true}, {"answer", "Soon"}},
                             {{"id", 8}, {"text", "Fuel prices"}, {"status", "done"}, {"votes", 12}},
                             {{"id", 9}, {"text", "Mine"}, {"status", "pending"}}}}};
    FakeAnswer postAnswer = FakeAnswer::json(201, rt::Json::object());
    QStringList sent;
};

TEST(IdeasScreen, SendNeedsFiveLettersAndEmptiesTheField) {
    IdeasRig r;
    r.show(mer::IdeasScreen());
    r.t.pumpAndSettle();
    // The length is counted after trimming: this is eight characters as typed but only four
    // letters, one short of the limit.
    r.t.enterText(find::byKey("idea-text"), QStringLiteral("  abcd  "));
    r.t.pump();
    EXPECT_FALSE(r.t.enabled(find::byKey("idea-send")));
    r.t.enterText(find::byKey("idea-text"), QStringLiteral(" abcde "));
    r.t.pump();
    ASSERT_TRUE(r.t.enabled(find::byKey("idea-send")));
    r.t.tap(find::byKey("idea-send"));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.sent.size(), 1);
    // The body is compared as parsed JSON, so spacing does not matter, and it carries the trimmed
    // text.
    EXPECT_EQ(rt::parseJson(r.sent[0].toStdString()), (rt::Json{{"text", "abcde"}}));
    EXPECT_EQ(r.t.controller(find::byKey("idea-text"))->text(), QString());
    EXPECT_EQ(r.t.text(find::byKey("idea-note")), texts().ideaSent());
}

TEST(IdeasScreen, RefusalsKeepTheTextAndSayWhy) {
    struct Case {
        const char* name;
        FakeAnswer answer;
        QString note;
    };
    // The first case is an answer from the service whose error code picks the note; the second is
    // a failed connection with no answer to read.
    const std::vector<Case> cases{
        {"too many", FakeAnswer::json(422, {{"error", {{"code", "too_many"}, {"message", "x"}}}}), texts().ideaTooMany()},
        {"offline", FakeAnswer::fail(QStringLiteral("connection refused")), texts().errOffline()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdeasRig r;
        r.postAnswer = c.answer;
        r.show(mer::IdeasScreen());
        r.t.pumpAndSettle();
        r.t.enterText(find::byKey("idea-text"), QStringLiteral("A longer idea"));
        r.t.pump();
        r.t.tap(find::byKey("idea-send"));
        r.t.pumpAndSettle();
        EXPECT_EQ(r.t.text(find::byKey("idea-note")), c.note);
        EXPECT_EQ(r.t.controller(find::byKey("idea-text"))->text(), QStringLiteral("A longer idea"));
        // Text and button are both ready again after a refusal, so the idea can be sent once more
        // without retyping.
        EXPECT_TRUE(r.t.enabled(find::byKey("idea-send")));
    }
}

TEST(IdeasScreen, VotesStatusesAndPendingIdeas) {
    IdeasRig r;
    r.show(mer::IdeasScreen());
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("idea-none")));
    EXPECT_TRUE(r.t.selected(find::byKey("idea-vote-7")).value_or(false));
    EXPECT_FALSE(r.t.enabled(find::byKey("idea-vote-8")));  // done
    EXPECT_EQ(r.t.text(descendantOf(find::byKey("idea-vote-8"), find::byType<tk::Text>()).last()), texts().ideaVote(QStringLiteral("12")));
    r.t.tap(find::byKey("idea-vote-7"));  // deselecting takes the vote back
    r.t.pumpAndSettle();
    ASSERT_EQ(r.sent.size(), 1);
    EXPECT_EQ(rt::parseJson(r.sent[0].toStdString()), (rt::Json{{"yes", false}}));
    r.t.tap(find::byKey("idea-drop-9"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.sent.last(), QStringLiteral("drop 9"));
}

TEST(IdeasScreen, AGuestSeesTheBoardButCannotVote) {
    IdeasRig r;
    // Idea 7 has no status here, so its vote is blocked by canVote alone and not by being done.
    r.board = {{"canVote", false}, {"data", {{{"id", 9}, {"text", "Mine"}, {"status", "pending"}}, {{"id", 7}, {"text", "Dark maps"}, {"votes", 1}}}}};
    r.show(mer::IdeasScreen());
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("idea-guest")));
    EXPECT_FALSE(r.t.enabled(find::byKey("idea-vote-7")));
    r.board = {{"canVote", true}, {"data", {{{"id", 9}, {"text", "Mine"}, {"status", "pending"}}}}};
    // Showing an empty box first takes the old screen out of the tree. Showing the same kind of
    // screen twice in a row could keep its state, and with it the guest's board.
    r.show(tk::SizedBox({}));
    r.show(mer::IdeasScreen());
    r.t.pumpAndSettle();
    // The user's own pending idea is the only one left, and it does not count as an idea on the
    // board, so the text for an empty board appears.
    EXPECT_EQ(r.t.text(find::byKey("idea-none")), texts().ideaNone());
}

}  // namespace papers_ideas_screen_test
