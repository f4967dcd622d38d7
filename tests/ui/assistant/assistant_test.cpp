// The smart assistant with its consent, findings and actions; questions with
// the day's allowance, the kept answers without a connection and votes; the
// car memory's sources; workshop requests with their quotes.
#include "lib/core/assistant/assistant_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/assistant/ai_ask_screen.h"
#include "lib/ui/assistant/assistant_cards.h"
#include "lib/ui/assistant/assistant_screen.h"
#include "lib/ui/assistant/smart_assistant_screen.h"
#include "lib/ui/assistant/workshops_screen.h"
#include "tests/ui/assistant/assistant_fixture.h"

using namespace tk::testing;

namespace asst_test {
namespace {

// Serves both as the answer to GET /me/ai and as the copy stored under "ai.access". The defaults
// give "Questions today: 1 of 5"; access(true, 0, 0) stands for an allowance with nothing left.
rt::Json access(bool available, qint64 used = 1, qint64 limit = 5, bool granted = true) {
    return {{"available", available}, {"granted", granted}, {"provider", "Acme AI"}, {"limit", limit}, {"used", used}};
}

// The two findings differ on purpose: the first has a case id, evidence and an action that opens
// the centres, the second has no case id and no evidence, so tests can check that its parts stay
// away. The count of 2 used differs from the 1 in access(), which shows where a displayed number
// came from.
rt::Json reviewReply() {
    return rt::Json::parse(R"({
      "review": {"summary": "Two things need a look.",
                 "findings": [
                   {"priority": "high", "title": "Brakes are due", "detail": "Pads were last changed 40,000 km ago.",
                    "steps": ["Have the pads measured"], "action": {"type": "find_center", "service": "brakes"},
                    "caseId": 31, "evidence": ["Last brake service: 2024-03-01"]},
                   {"priority": "low", "title": "Log the oil change", "action": {"type": "log_service", "category": "oil"}}
                 ]},
      "generatedAt": "2026-12-01T08:00:00Z", "kind": "ai", "used": 2, "limit": 5
    })");
}

class AsstSmart : public AssistantTest {
public:
    // Call it before start(), as the stored values have to be there when the controller starts.
    // Consent is left out, so a test that wants it stores "ai.consent" itself. The review goes
    // through route() because the tests read the bodies it keeps; the plain route for GET /me/ai
    // keeps none.
    void setUpAssistant() {
        setUpOwner();
        h.service.routes[QStringLiteral("GET /me/ai")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, access(true)); };
        h.storeText("ai.access", access(true).dump().c_str());
        route("POST /vehicles/v1/ai/review", [](const rt::Json&) { return mtest::FakeAnswer::json(200, reviewReply()); });
    }
};

TEST_F(AsstSmart, NothingLeavesBeforeTheOwnerAgreesAndTheConsentEndsAtSignOut) {
    setUpAssistant();
    start();
    show(std::make_shared<mer::SmartAssistantScreen>());
    EXPECT_TRUE(t.exists(find::byKey("ai-consent")));
    // The provider's name comes from the access data, so the notice has to be filled in from
    // there.
    EXPECT_TRUE(t.text(find::descendant(find::byKey("ai-privacy"), find::byType<tk::Text>())).contains(QStringLiteral("Acme AI")));
    EXPECT_EQ(asked("POST /vehicles/v1/ai/review"), 0);

    t.tap(find::byKey("ai-consent"));
    t.pumpAndSettle();
    EXPECT_TRUE(h.app->aiConsented());
    EXPECT_EQ(asked("POST /vehicles/v1/ai/review"), 1);
    // The first request is neither forced nor deep: exactly the car summary.
    const rt::Json body = (*bodies)[QStringLiteral("POST /vehicles/v1/ai/review")].front();
    // The keys must be absent, not merely false.
    EXPECT_FALSE(body.contains("force"));
    EXPECT_FALSE(body.contains("deep"));
    EXPECT_EQ(t.text(find::byKey("smart-summary-text")), QStringLiteral("Two things need a look."));
    EXPECT_TRUE(t.exists(find::byKey("smart-finding-0")));
    EXPECT_TRUE(t.exists(find::byKey("smart-when")));
    // The access data said 1 used; the review's reply carries 2, and that newer count is the one
    // shown.
    EXPECT_EQ(t.text(find::byKey("smart-left")), QStringLiteral("Questions today: 2 of 5"));
    EXPECT_TRUE(t.exists(find::byKey("ai-vote-31-yes")));
    // Only the finding with evidence shows the box.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("smart-finding-0"), find::byKey("ai-evidence"))));
    // The second finding came without evidence, so it must not show an empty box.
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("smart-finding-1"), find::byKey("ai-evidence"))));

    // Sign out: the consent goes with the session, and nothing more is sent.
    h.run(h.app->logout());
    EXPECT_FALSE(h.app->aiConsented());
    // The consent has to leave the store as well as memory, or the next start would read it back.
    EXPECT_EQ(stored("ai.consent"), std::nullopt);
    // Counted after the sign-out, so the comparison below covers only what opening the screen
    // again would send.
    const int before = asked("POST /vehicles/v1/ai/review");
    show(std::make_shared<mer::SmartAssistantScreen>());
    t.pumpAndSettle();
    EXPECT_EQ(asked("POST /vehicles/v1/ai/review"), before);
}

TEST_F(AsstSmart, AFindingOpensItsScreenAndLookAgainForcesANewReview) {
    setUpAssistant();
    // Stored before start(), so the controller begins with the consent given and the screen goes
    // to the review without the notice.
    h.storeText("ai.consent", "1");
    start();
    show(std::make_shared<mer::SmartAssistantScreen>());
    ASSERT_TRUE(t.exists(find::byKey("smart-action-0")));
    // The expected words come from the English table, so rewording a text there does not break the
    // check.
    EXPECT_EQ(t.text(find::byKey("smart-action-0")), en().smartActFindCenter());
    t.tap(find::byKey("smart-action-0"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("CentersScreen"));
    // The finding's action names the service "brakes", and the centres screen has to open with
    // that filter already chosen.
    EXPECT_EQ(t.selected(find::byKey("service-brakes")), true);
    t.back();
    t.pumpAndSettle();

    const int before = asked("POST /vehicles/v1/ai/review");
    t.tap(find::byKey("smart-deep"));
    t.pumpAndSettle();
    EXPECT_EQ(asked("POST /vehicles/v1/ai/review"), before + 1);
    const rt::Json deep = (*bodies)[QStringLiteral("POST /vehicles/v1/ai/review")].back();
    // An absent key reads as false here, so the check fails unless the request really carries the
    // flag.
    EXPECT_EQ(deep.value("force", false), true);
    EXPECT_EQ(deep.value("deep", false), true);

    // A failure keeps the review and says why above it.
    h.service.offline = true;
    t.tap(find::byKey("smart-again"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::descendant(find::byKey("smart-problem"), find::byType<tk::Text>())), en().shareCarNeedsOnline());
    EXPECT_TRUE(t.exists(find::byKey("smart-finding-0")));
}

TEST_F(AsstSmart, WithoutTheAssistantThereIsNoConsentDeepOrAsk) {
    // Uses setUpOwner() and not setUpAssistant(), which would store an access that says the
    // assistant is available. No consent is stored either, and the review must still work.
    setUpOwner();
    h.service.routes[QStringLiteral("GET /me/ai")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, access(false)); };
    route("POST /vehicles/v1/ai/review", [](const rt::Json&) { return mtest::FakeAnswer::json(200, reviewReply()); });
    start();
    show(std::make_shared<mer::SmartAssistantScreen>());
    EXPECT_FALSE(t.exists(find::byKey("ai-consent")));
    EXPECT_FALSE(t.exists(find::byKey("smart-deep")));
    EXPECT_FALSE(t.exists(find::byKey("smart-ask")));
    EXPECT_FALSE(t.exists(find::byKey("smart-left")));
    EXPECT_TRUE(t.enabled(find::byKey("smart-again")));
    // "Look again now" still asks for a review.
    const int before = asked("POST /vehicles/v1/ai/review");
    // Compared with the count just before the tap, so it does not matter whether opening the
    // screen already asked for a review.
    t.tap(find::byKey("smart-again"));
    t.pumpAndSettle();
    EXPECT_EQ(asked("POST /vehicles/v1/ai/review"), before + 1);
}

TEST_F(AsstSmart, ASpentAllowanceDisablesTheDeepReview) {
    setUpOwner();
    h.storeText("ai.consent", "1");
    // With used 0 and limit 0 nothing is left. The service below answers the same, so a refresh at
    // the start cannot bring an allowance back.
    h.storeText("ai.access", access(true, 0, 0).dump().c_str());
    // The kept review is stored per car: the key ends in the car's id, "v1".
    h.storeText("ai.review.v1", reviewReply().dump().c_str());
    h.service.routes[QStringLiteral("GET /me/ai")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, access(true, 0, 0)); };
    start();
    const int before = asked("POST /vehicles/v1/ai/review");
    show(std::make_shared<mer::SmartAssistantScreen>());
    EXPECT_TRUE(t.exists(find::byKey("smart-deep")));
    // A spent allowance leaves the button visible but disabled, whereas without the assistant it
    // is not there at all.
    EXPECT_FALSE(t.enabled(find::byKey("smart-deep")));
    // A stored review: opening the screen sends nothing.
    EXPECT_EQ(asked("POST /vehicles/v1/ai/review"), before);
}

// ---- the home card ----

TEST_F(AsstSmart, TheHomeCardShowsThreeFindingsAndCountsTheRest) {
    setUpOwner();
    rt::Json reply = reviewReply();
    // Two findings from the reply plus these three make five. The card shows indexes 0 to 2, so
    // the "more" line has to count 5 - 3 = 2. The added ones have nothing but a title, which must
    // be enough for a finding to be kept.
    for (int i = 0; i < 3; ++i) reply["review"]["findings"].push_back({{"title", "Extra " + std::to_string(i)}});
    h.storeText("ai.review.v1", reply.dump().c_str());
    start();
    show(tk::ListView({.children = {std::make_shared<mer::SmartAssistantCard>()}}));
    EXPECT_TRUE(t.exists(find::byKey("smart-card-finding-2")));
    EXPECT_FALSE(t.exists(find::byKey("smart-card-finding-3")));
    EXPECT_EQ(t.text(find::byKey("smart-card-more")), en().smartMore(2));
}

// ---- questions ----

class AsstAsk : public AssistantTest {
public:
    // The consent is stored up front so that questions are not held back by the notice. The answer
    // is captured by value because the route runs long after this method has returned.
    void setUpAsk(const rt::Json& answer) {
        setUpOwner();
        h.storeText("ai.consent", "1");
        h.service.routes[QStringLiteral("GET /me/ai")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, access(true)); };
        route("POST /vehicles/v1/ai/ask", [answer](const rt::Json&) { return mtest::FakeAnswer::json(200, answer); });
    }
    // Does not check that anything was sent, so it also serves for questions that are refused or
    // fail.
    void askText(const QString& question) {
        t.enterText(find::byKey("ai-question"), question);
        t.tap(find::byKey("ai-send"));
        t.pumpAndSettle();
    }
};

TEST_F(AsstAsk, AnAnswerWithoutCountsKeepsTheAllowanceAndTheButtons) {
    setUpAsk({{"answer", "Check the spark plugs."}, {"source", "new"}, {"caseId", 7}});
    start();
    show(std::make_shared<mer::AiAskScreen>());
    EXPECT_EQ(t.text(find::byKey("ai-left")), QStringLiteral("Questions today: 1 of 5"));
    askText(QStringLiteral("Why does it shake?"));
    ASSERT_TRUE(t.exists(find::byKey("ai-answer-0")));
    // The reply has no counts, so the known 1 of 5 stays: missing numbers are neither read as zero
    // nor made up by adding one.
    EXPECT_EQ(t.text(find::byKey("ai-left")), QStringLiteral("Questions today: 1 of 5"));
    EXPECT_FALSE(t.exists(find::byKey("ai-spent")));
    EXPECT_TRUE(t.enabled(find::byKey("ai-exact-0")));
    EXPECT_TRUE(t.enabled(find::byKey("ai-send")));
    // The field is emptied once an answer has arrived; a question that fails is kept, as the test
    // without a connection shows.
    EXPECT_EQ(t.controller(find::byKey("ai-question"))->text(), QString());
    EXPECT_TRUE(t.exists(find::byKey("ai-vote-7-yes")));
}

TEST_F(AsstAsk, AnAnswerWithCountsReplacesTheAllowanceAndASpentDayDisablesTheRetry) {
    // The counts in this reply, 5 of 5, have to replace the 1 of 5 from the access data.
    setUpAsk({{"answer", "Drive gently."}, {"source", "learned"}, {"used", 5}, {"limit", 5}});
    start();
    show(std::make_shared<mer::AiAskScreen>());
    askText(QStringLiteral("Can I drive?"));
    EXPECT_EQ(t.text(find::byKey("ai-left")), QStringLiteral("Questions today: 5 of 5"));
    EXPECT_TRUE(t.exists(find::byKey("ai-spent")));
    // A spent day turns off the button on the answer but leaves the send button usable.
    EXPECT_FALSE(t.enabled(find::byKey("ai-exact-0")));
    EXPECT_TRUE(t.enabled(find::byKey("ai-send")));
    // One character is not a question.
    askText(QStringLiteral(" a "));
    // The one request is the first question. The send button was enabled, so the tap on " a " went
    // through and was stopped by the length of the trimmed text.
    EXPECT_EQ(asked("POST /vehicles/v1/ai/ask"), 1);
}

TEST_F(AsstAsk, WithoutAConnectionTheKeptAnswerOfTheOneCodeIsShown) {
    // With the connection off this answer must never appear; its odd text would give it away.
    setUpAsk({{"answer", "unused"}});
    // One approved case for the single code P0301, in the language of the screen.
    const rt::Json pack = {{"locale", "en"},
                           {"cases", rt::Json::array({{{"id", 1}, {"approved", true}, {"codes", {"P0301"}}, {"intent", "fix"}, {"engine", "ice"},
                                                       {"answer", "Swap the coil with cylinder 2 and scan again."}}})}};
    // The kept pack has two parts: a small header among the stored texts and the cases themselves
    // among the blobs. Both are written before start().
    h.storeText("ai.pack", R"({"at": "2099-01-01T00:00:00Z", "locale": "en"})");
    h.run(h.blobs.write(QStringLiteral("ai-pack"), QByteArray::fromStdString(pack.dump())));
    h.storeText("ai.access", access(true).dump().c_str());
    start();
    // Switched off only after start(), so whatever the start asks for still gets its answers.
    h.service.offline = true;
    show(std::make_shared<mer::AiAskScreen>());
    // The same code twice, in different case, counts as one code, so the kept answer applies.
    askText(QStringLiteral("what is p0301? and P0301"));
    ASSERT_TRUE(t.exists(find::byKey("ai-answer-0")));
    EXPECT_EQ(t.text(find::byKey("ai-answer-text-0")), QStringLiteral("Swap the coil with cylinder 2 and scan again."));
    EXPECT_TRUE(t.widget<tk::Text>(find::byKey("ai-answer-text-0")).args.selectable);
    EXPECT_FALSE(t.exists(find::byKey("ai-problem")));
    // Two different codes do not pick out one kept case, so the connection is needed. The problem
    // is shown and the question stays in the field to be sent again.
    askText(QStringLiteral("P0301 and P0420?"));
    EXPECT_EQ(t.text(find::descendant(find::byKey("ai-problem"), find::byType<tk::Text>())), en().shareCarNeedsOnline());
    EXPECT_EQ(t.controller(find::byKey("ai-question"))->text(), QStringLiteral("P0301 and P0420?"));
}

TEST_F(AsstAsk, ServiceRefusalsShowTheirWordsAndVotesAreKept) {
    setUpAsk({{"answer", "Check the plugs."}, {"source", "new"}, {"caseId", 9}});
    route("POST /ai/cases/9/vote", [](const rt::Json&) { return mtest::FakeAnswer::json(200, rt::Json::object()); });
    start();
    show(std::make_shared<mer::AiAskScreen>());
    askText(QStringLiteral("Why?"));
    t.tap(find::byKey("ai-vote-9-yes"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), en().aiHelpfulThanks());
    // The vote is checked in the controller's state as well as on the button, both found by the
    // case id from the reply.
    EXPECT_EQ(h.app->assistantView().voted(9), std::optional<bool>(true));
    EXPECT_EQ(t.selected(find::byKey("ai-vote-9-yes")), true);

    // Replaces the route from setUpAsk(), so later questions are refused and their bodies are no
    // longer kept. apiError puts only the code in the message, so the words on the screen must be
    // chosen from "ai_limit".
    h.service.routes[QStringLiteral("POST /vehicles/v1/ai/ask")] = [](const rt::HttpRequest&) { return apiError(429, "ai_limit"); };
    askText(QStringLiteral("And now?"));
    EXPECT_EQ(t.text(find::descendant(find::byKey("ai-problem"), find::byType<tk::Text>())), en().aiLimit());
}

TEST(AsstAskWords, CodesInAQuestionAreFoundOnceInOrder) {
    // Codes are put in upper case before they are compared: "p0301" and "P0301" become one entry,
    // and the order is that of first appearance.
    EXPECT_EQ(mer::codesInQuestion(QStringLiteral("p0301, P0301 and u0100")), (QStringList{"P0301", "U0100"}));
    // The digits alone are not enough: X is not a letter a code can begin with.
    EXPECT_EQ(mer::codesInQuestion(QStringLiteral("no code here, X0301")), QStringList{});
}

// ---- the car memory ----

using AsstMemory = AssistantTest;

TEST_F(AsstMemory, SourcesOpenOrSayTheyAreMissing) {
    setUpOwner();
    h.withFeatures = true;
    // One source of each kind: a record whose id is not on the device, a manual with only a label,
    // and an invoice with an amount.
    const rt::Json answer = rt::Json::parse(R"({"locale": "en", "engine": "rules", "answer": "You changed it in March.",
      "citations": [{"type": "record", "id": "r-missing", "label": "Cabin filter"},
                    {"type": "manual", "label": "Owner's manual, page 12"},
                    {"type": "invoice", "label": "Invoice", "amount": 12500, "currency": "IQD"}]})");
    route("POST /vehicles/v1/assistant", [answer](const rt::Json&) { return mtest::FakeAnswer::json(200, answer); });
    start();
    show(std::make_shared<mer::AssistantScreen>());
    // Spaces alone are no question, so the tap must send nothing.
    t.enterText(find::byKey("assistant-input"), QStringLiteral("   "));
    t.tap(find::byKey("assistant-send"));
    t.pumpAndSettle();
    EXPECT_EQ(asked("POST /vehicles/v1/assistant"), 0);

    t.tap(find::byKey("assistant-suggest-0"));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("assistant-answer-0")));
    EXPECT_TRUE(t.exists(find::byKey("assistant-rules")));
    // The key holds the answer's index and then the source's, so 0-2 is the invoice. Its 12500 is
    // grouped as "12,500".
    EXPECT_EQ(t.text(find::byKey("assistant-cite-amount-0-2")), mer::ltrIsolate(QStringLiteral("12,500 IQD")));
    t.tap(find::byKey("assistant-cite-0-0"));
    t.pumpAndSettle();
    // No record "r-missing" was stored, so the tap has nothing to open and has to say so.
    EXPECT_EQ(t.snackText(), en().asCiteMissing());
    t.tap(find::byKey("assistant-cite-0-1"));
    t.pumpAndSettle();
    // The manual has no id to open, so its own label is shown.
    EXPECT_EQ(t.snackText(), QStringLiteral("Owner's manual, page 12"));
}

TEST_F(AsstMemory, AnAnswerGlidesTheListToItsEndInAQuarterSecond) {
    setUpOwner();
    h.withFeatures = true;
    const rt::Json answer = {{"locale", "en"}, {"engine", "rules"}, {"answer", "You changed it in March."}, {"citations", rt::Json::array()}};
    route("POST /vehicles/v1/assistant", [answer](const rt::Json&) { return mtest::FakeAnswer::json(200, answer); });
    start();
    show(std::make_shared<mer::AssistantScreen>());
    // Taken from the mounted list, so the test sets extents on the same controller that the screen
    // scrolls.
    tk::ScrollController& list = *t.widget<tk::ListView>(find::byType<tk::ListView>()).args.controller;
    // The list as a window lays it out: 1,000 pixels more than it shows.
    list.setExtents(1000, 400);
    t.tap(find::byKey("assistant-suggest-0"));
    // Steps of one millisecond, at most 20, because pumpAndSettle() would run the glide to its end
    // and leave nothing to measure halfway.
    for (int i = 0; i < 20 && !t.exists(find::byKey("assistant-answer-0")); ++i) t.pump(rt::milliseconds(1));
    ASSERT_TRUE(t.exists(find::byKey("assistant-answer-0")));
    t.pump(rt::milliseconds(1));
    t.pump(rt::milliseconds(140));
    // Half the time gone, more than half the way: it eases out.
    EXPECT_GT(list.offset(), 500);
    EXPECT_LT(list.offset(), 1000);
    // By now at least 140 + 150 = 290 ms have passed since the answer appeared, more than the 250
    // the glide takes, so the offset must be exactly the end.
    t.pump(rt::milliseconds(150));
    EXPECT_EQ(list.offset(), 1000);
}

// ---- workshop requests ----

rt::Json requestsReply() {
    // Request 11 is open with three quotes, the last of them without a currency; 12 is booked,
    // with its work completed and invoiced; 13 belongs to another car. Between them they cover the
    // states that the first test below tells apart.
    return rt::Json::parse(R"({"data": [
      {"id": 11, "vehicleId": "v1", "title": "Brake noise", "status": "open",
       "quotes": [{"id": 101, "status": "submitted", "currency": "IQD", "totalAmount": 150000,
                   "workshop": {"name": "Hadi Garage", "verified": true},
                   "items": [{"kind": "labor", "name": "Fit pads", "amount": 50000}, {"kind": "part", "name": "Pads", "amount": 100000}],
                   "durationHours": 1.5},
                  {"id": 102, "status": "submitted", "currency": "IQD", "totalAmount": 140000, "workshop": {"name": "Zagros"}},
                  {"id": 103, "status": "submitted", "totalAmount": 100, "workshop": {"name": "Abroad"}}]},
      {"id": 12, "vehicleId": "v1", "title": "Oil", "status": "booked",
       "booking": {"status": "completed", "invoice": {"number": "INV-7", "total": 30000, "currency": "IQD"}}},
      {"id": 13, "vehicleId": "other", "title": "Not mine", "status": "open"}
    ]})");
}

class AsstWorkshops : public AssistantTest {
public:
    // Only the loading is scripted here. A test that sends something adds its own POST route
    // before start().
    void setUpRequests() {
        setUpOwner();
        h.withFeatures = true;
        route("GET /service-requests", [](const rt::Json&) { return mtest::FakeAnswer::json(200, requestsReply()); });
    }
};

TEST_F(AsstWorkshops, RequestsOfTheCarWithTheirQuotesNoteAndConflict) {
    setUpRequests();
    route("POST /service-requests/11/accept", [](const rt::Json&) { return apiError(409, "quote_conflict"); });
    start();
    show(std::make_shared<mer::WorkshopsScreen>());
    EXPECT_TRUE(t.exists(find::byKey("ws-request-11")));
    EXPECT_TRUE(t.exists(find::byKey("ws-request-12")));
    // The service did send request 13, so it is the screen that leaves out other cars.
    EXPECT_FALSE(t.exists(find::byKey("ws-request-13")));
    // Quote 103 has an amount but no currency, so its 100 cannot be set beside the totals in IQD.
    EXPECT_TRUE(t.exists(find::byKey("ws-currency-note-11")));
    EXPECT_EQ(t.text(find::byKey("ws-total-101")), mer::ltrIsolate(QStringLiteral("150,000 IQD")));
    EXPECT_TRUE(t.exists(find::byKey("ws-approved-12")));
    // The booking of 12 is completed, which is what makes rating possible; the key ends in the
    // number of stars.
    EXPECT_TRUE(t.exists(find::byKey("ws-rate-12-5")));
    EXPECT_TRUE(t.exists(find::byKey("ws-revoke-11")));
    // Sharing can be withdrawn while a request is open, as for 11, but the booked 12 no longer
    // offers it.
    EXPECT_FALSE(t.exists(find::byKey("ws-revoke-12")));

    // Counted before the tap, so the last check proves that the conflict did not load the list
    // again.
    const int loads = asked("GET /service-requests");
    t.tap(find::byKey("ws-accept-102"));
    t.pumpAndSettle();
    // The request's id goes in the path and only the quote's id in the body.
    EXPECT_EQ((*bodies)[QStringLiteral("POST /service-requests/11/accept")].back(), (rt::Json{{"quoteId", 102}}));
    EXPECT_EQ(t.snackText(), en().wsConflict());
    // The failed action is not retried; the list stays as it was loaded.
    EXPECT_EQ(asked("POST /service-requests/11/accept"), 1);
    EXPECT_EQ(asked("GET /service-requests"), loads);
}

TEST_F(AsstWorkshops, SendingNeedsATitleAndSendsOnlyWhatIsTicked) {
    setUpRequests();
    route("POST /service-requests", [](const rt::Json&) { return mtest::FakeAnswer::json(200, {{"id", 14}}); });
    start();
    show(std::make_shared<mer::WorkshopsScreen>());
    // A title of spaces counts as none. The route is there and would answer, so a count of 0 means
    // the form itself held the request back.
    t.enterText(find::byKey("ws-title"), QStringLiteral("   "));
    t.tap(find::byKey("ws-send"));
    t.pumpAndSettle();
    EXPECT_EQ(asked("POST /service-requests"), 0);

    t.enterText(find::byKey("ws-title"), QStringLiteral(" Brakes squeal "));
    t.tap(find::byKey("ws-send"));
    t.pumpAndSettle();
    ASSERT_EQ(asked("POST /service-requests"), 1);
    // The whole body is compared, so an extra field fails the test too. Nothing was ticked here,
    // so the car's variant is the one thing shared by default, and the title arrives trimmed.
    const rt::Json expected = {{"vehicleId", "v1"},
                               {"title", "Brakes squeal"},
                               {"share", {{"variant", true}, {"odometer", false}, {"eventIds", rt::Json::array()}, {"recordIds", rt::Json::array()}}}};
    EXPECT_EQ((*bodies)[QStringLiteral("POST /service-requests")].back(), expected);
    // The title is cleared after a successful send, so a second tap would not send the same
    // request again.
    EXPECT_EQ(t.controller(find::byKey("ws-title"))->text(), QString());
}

TEST_F(AsstWorkshops, ALoadThatFailsSaysSoAndKeepsTheForm) {
    setUpOwner();
    h.withFeatures = true;
    start();
    // Set after start() and before the screen is shown, so it is the screen's own load that fails.
    h.service.offline = true;
    show(std::make_shared<mer::WorkshopsScreen>());
    EXPECT_EQ(t.text(find::descendant(find::byKey("ws-error"), find::byType<tk::Text>())), en().onlineOnly());
    // The form does not depend on the list, so a failed load must leave it in place.
    EXPECT_TRUE(t.exists(find::byKey("ws-title")));
}

}  // namespace
}  // namespace asst_test
