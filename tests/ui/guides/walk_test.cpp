// The symptom guide and the guided walk: areas and cards, which buttons the
// assistant's access offers, the walk fetched once after consent, answered,
// stepped back and started over to an end card with its vote, and the
// failures with a retry.
#include "lib/ui/assistant/assistant_cards.h"
#include "lib/ui/guides/guide_walk_screen.h"
#include "lib/ui/guides/symptom_screen.h"
#include "tests/ui/guides/guides_fixture.h"

using namespace tk::testing;

namespace guides_test {
namespace {

// Drives the symptom cards and the guided walk through the widget tester, finding widgets by key
// and checking their text, their presence and how often the guide route was asked. A test first
// calls begin with the assistant's access, then sets the route's answer and shows a screen. The
// walk is fetched when its screen opens if consent was given beforehand, or else on the consent
// tap. From then on, answers, back and start over work on the walk already held, so the request
// count stays at one.
class SymptomWalk : public GuidesTest {
public:
    // The service's walk for "no_start", with a case number.
    void serveWalk(std::optional<qint64> caseId = 41, bool approved = false) {
        // The handler outlives this call and runs when the screen asks, so it copies caseId and
        // approved. Capturing them by reference would leave it reading dead parameters.
        route("POST /vehicles/v1/ai/guide", [caseId, approved](const rt::Json&) {
            rt::Json reply = {{"guide", noStartWalk()}, {"approved", approved}, {"used", 2}, {"limit", 5}};
            // With nullopt the reply has no caseId key at all, rather than a null one.
            if (caseId) reply["caseId"] = *caseId;
            return mtest::FakeAnswer::json(200, reply);
        });
    }
    // Takes the first symptom of the fixture guide, so no_start has to stay at the front of that
    // content. The kept walk below is stored for no_start and would not be found for another
    // symptom.
    mer::Symptom noStart() { return mer::DiagGuide::fromJson(guideContent()).symptoms.front(); }
    // Goes straight to the walk without passing the cards. Callers check the screen right after
    // this without pumping, so show has to leave it settled.
    void openWalk() { show(std::make_shared<mer::GuideWalkScreen>(noStart())); }
    QString question() { return t.text(find::byKey("walk-question")); }
};

TEST_F(SymptomWalk, AreasShowTheirCardsAndTheCardUnfolds) {
    begin(aiAccess(true));
    show(std::make_shared<mer::SymptomScreen>());
    // No area yet: no cards and no draft note.
    EXPECT_TRUE(t.exists(find::byKey("sym-area-start")));
    // The card belongs to the start area and stays hidden until that area is chosen, while the ask
    // button below is there from the outset.
    EXPECT_FALSE(t.exists(find::byKey("sym-no_start")));
    EXPECT_FALSE(t.exists(find::byKey("guide-draft")));
    EXPECT_TRUE(t.exists(find::byKey("sym-ask-ai")));

    t.tap(find::byKey("sym-area-brakes"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("sym-brake_squeal")));
    EXPECT_FALSE(t.exists(find::byKey("sym-no_start")));
    EXPECT_TRUE(t.exists(find::byKey("guide-draft")));
    t.tap(find::byKey("sym-area-brakes"));  // choosing it again keeps it
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("sym-brake_squeal")));

    // Moving to another area brings its cards up folded: the cause text must be missing before the
    // tap on the card and present after it.
    t.tap(find::byKey("sym-area-start"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::text(QStringLiteral("A weak or flat battery"))));
    t.tap(find::byKey("sym-no_start"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("A weak or flat battery"))));
    EXPECT_TRUE(t.exists(find::byKey("walk-no_start")));
    // A second tap folds the card again, unlike a second tap on an area, which changes nothing.
    t.tap(find::byKey("sym-no_start"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::text(QStringLiteral("A weak or flat battery"))));
}

// The first three flags are the input for begin, and the last two are the buttons expected for
// them.
struct AccessCase {
    bool available, granted, car;
    bool ask, walk;
};

// WithParamInterface adds GetParam to a fixture that is already a gtest Test. TestWithParam would
// bring in a second Test base.
class SymptomWalkAccess : public SymptomWalk, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(SymptomWalkAccess, TheAccessDecidesTheAskAndWalkButtons) {
    const AccessCase c = GetParam();
    begin(aiAccess(c.available, c.granted), guideContent(), c.car);
    show(std::make_shared<mer::SymptomScreen>());
    t.tap(find::byKey("sym-area-start"));
    t.pumpAndSettle();
    // The walk button sits in the unfolded card, so the card is opened first. Otherwise a missing
    // button would say nothing about the access.
    t.tap(find::byKey("sym-no_start"));
    t.pumpAndSettle();
    EXPECT_EQ(t.exists(find::byKey("sym-ask-ai")), c.ask);
    EXPECT_EQ(t.exists(find::byKey("walk-no_start")), c.walk);
}

// Each row reads available, granted, car, then the expected ask and walk. The second row differs
// from the first in the grant alone and loses just the walk; the third differs in the car alone
// and loses both buttons.
INSTANTIATE_TEST_SUITE_P(Cases, SymptomWalkAccess,
                         ::testing::Values(AccessCase{true, true, true, true, true},     // everything offered
                                           AccessCase{true, false, true, true, false},   // not granted: no walk
                                           AccessCase{true, true, false, false, false},  // no car: neither
                                           AccessCase{false, false, true, false, false}));

TEST_F(SymptomWalk, TheCardOpensTheWalkAndNothingIsAskedBeforeConsent) {
    begin(aiAccess(true));
    serveWalk();
    show(std::make_shared<mer::SymptomScreen>());
    t.tap(find::byKey("sym-area-start"));
    t.pumpAndSettle();
    t.tap(find::byKey("sym-no_start"));
    t.pumpAndSettle();
    t.tap(find::byKey("walk-no_start"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("GuideWalkScreen"));
    EXPECT_TRUE(t.exists(find::byKey("ai-consent")));
    // The route is ready to answer by now, so a count of zero shows that opening the screen sends
    // nothing by itself.
    EXPECT_EQ(asked("POST /vehicles/v1/ai/guide"), 0);

    t.tap(find::byKey("ai-consent"));
    t.pumpAndSettle();
    // The one consent tap also starts the fetch; no further tap is needed to reach the first
    // question.
    EXPECT_EQ(asked("POST /vehicles/v1/ai/guide"), 1);
    EXPECT_EQ((*bodies)[QStringLiteral("POST /vehicles/v1/ai/guide")].front()["symptom"], "no_start");
    EXPECT_EQ(question(), QStringLiteral("What happens when you turn the key?"));
}

TEST_F(SymptomWalk, AnswersBackAndStartOverToAnEndWithItsVote) {
    begin(aiAccess(true));
    // Consent is stored before the screen opens, so the walk loads at once and the consent step is
    // skipped.
    consent();
    serveWalk(41);
    openWalk();
    EXPECT_EQ(asked("POST /vehicles/v1/ai/guide"), 1);
    EXPECT_TRUE(t.exists(find::byKey("walk-option-0")));
    EXPECT_TRUE(t.exists(find::byKey("walk-option-1")));
    // At the first question there is no answer to take back, so the back button is missing rather
    // than disabled.
    EXPECT_FALSE(t.exists(find::byKey("walk-back")));

    // The second option of the start leads straight to an end.
    t.tap(find::byKey("walk-option-1"));
    t.pumpAndSettle();
    // A trail row joins the question and the chosen answer with one space.
    EXPECT_EQ(t.text(find::byKey("walk-trail-0")),
              QStringLiteral("What happens when you turn the key? The engine turns but does not catch"));
    EXPECT_EQ(t.text(find::byKey("walk-end-title")), QStringLiteral("Fuel or ignition"));
    // Stepping back from an end removes the last answer. As it was the only one, the trail row and
    // the back button go with it.
    t.tap(find::byKey("walk-back"));
    t.pumpAndSettle();
    EXPECT_EQ(question(), QStringLiteral("What happens when you turn the key?"));
    EXPECT_FALSE(t.exists(find::byKey("walk-trail-0")));
    EXPECT_FALSE(t.exists(find::byKey("walk-back")));

    // Two answers to the battery end: an empty why shows no line; vote and report.
    t.tap(find::byKey("walk-option-0"));
    t.pumpAndSettle();
    EXPECT_EQ(question(), QStringLiteral("Do the dashboard lights come on brightly?"));
    EXPECT_TRUE(t.exists(find::byKey("walk-back")));
    // Start over is offered at an end but not on a question in the middle of the walk.
    EXPECT_FALSE(t.exists(find::byKey("walk-again")));
    t.tap(find::byKey("walk-option-1"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("walk-end-title")), QStringLiteral("The starter or its supply"));
    EXPECT_FALSE(t.exists(find::byKey("walk-end-why")));
    // The vote's key carries the case number that serveWalk put in the reply, here 41.
    EXPECT_TRUE(t.exists(find::byKey("ai-vote-41")));
    EXPECT_TRUE(t.exists(find::byKey("report-ai")));
    // serveWalk sends approved as false by default, which gives the plain AI label. The kept walk
    // below has it true and shows the approved wording.
    EXPECT_EQ(t.text(find::byKey("walk-approved")), asst_test::en().aiLabel());
    EXPECT_TRUE(t.exists(find::byKey("walk-again")));

    t.tap(find::byKey("walk-again"));
    t.pumpAndSettle();
    EXPECT_EQ(question(), QStringLiteral("What happens when you turn the key?"));
    EXPECT_FALSE(t.exists(find::byKey("walk-back")));
    EXPECT_FALSE(t.exists(find::byKey("walk-again")));
    EXPECT_EQ(asked("POST /vehicles/v1/ai/guide"), 1);  // moving never asks again
}

TEST_F(SymptomWalk, AKeptWalkNeedsNoRequestAndHasNoVote) {
    // The answer pack holds the walk for the symptom and a petrol engine.
    h.storeText("ai.pack", rt::Json({{"locale", "en"}}).dump().c_str());
    // The case fits on all counts: English, a petrol engine and the symptom no_start. Its guide is
    // the same walk that the route serves elsewhere, so the same option leads to an end.
    const rt::Json pack = {{"locale", "en"},
                           {"cases", {{{"id", 5}, {"approved", true}, {"engine", "ice"}, {"symptoms", {"no_start"}}, {"kind", "guide"}, {"guide", noStartWalk()}}}}};
    h.run(h.blobs.write(QStringLiteral("ai-pack"), QByteArray::fromStdString(pack.dump())));
    begin(aiAccess(true));
    consent();
    openWalk();
    // This test sets no answer for the guide route, so the walk on screen has to come from the
    // pack.
    EXPECT_EQ(asked("POST /vehicles/v1/ai/guide"), 0);
    t.tap(find::byKey("walk-option-1"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("walk-end")));
    // Searches by type and not by key, so a vote under any number would be found, including the
    // pack's own case number 5.
    EXPECT_FALSE(t.exists(find::byType<mer::AiVote>()));
    EXPECT_EQ(t.text(find::byKey("walk-approved")), asst_test::en().aiApproved());
}

TEST_F(SymptomWalk, FailuresShowTheirWordsAndRetryStartsAtTheTop) {
    begin(aiAccess(true));
    consent();
    // Going offline before the screen opens makes the very first fetch fail, with no walk to fall
    // back on.
    h.service.offline = true;
    openWalk();
    EXPECT_EQ(t.text(find::byKey("walk-problem")), asst_test::en().shareCarNeedsOnline());
    h.service.offline = false;
    // Setting the route again replaces its answer, so each retry below meets a different reply on
    // the same open screen.
    route("POST /vehicles/v1/ai/guide", [](const rt::Json&) { return asst_test::apiError(503, "ai_busy"); });
    t.tap(find::byKey("walk-retry"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("walk-problem")), asst_test::en().aiBusy());
    // A reply that does not read as a walk is the general failure.
    route("POST /vehicles/v1/ai/guide", [](const rt::Json&) { return mtest::FakeAnswer::json(200, {{"guide", {{"start", "x"}}}}); });
    t.tap(find::byKey("walk-retry"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("walk-problem")), asst_test::en().aiFailed());
    serveWalk();
    t.tap(find::byKey("walk-retry"));
    t.pumpAndSettle();
    EXPECT_EQ(question(), QStringLiteral("What happens when you turn the key?"));
    // The failed attempts leave no trail behind: the walk begins at its first question with
    // nothing answered.
    EXPECT_FALSE(t.exists(find::byKey("walk-trail-0")));
}

}  // namespace
}  // namespace guides_test
