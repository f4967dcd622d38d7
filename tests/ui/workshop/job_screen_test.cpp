// The workshop job page: which form a load ends in (the desk card, the job
// lists, or gone) for every answer of the desk and the lists, a move the
// service no longer knows, telling the customer after "ready", the notes
// card and the codes card.
#include "lib/core/service/api_errors.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/workshop/job_notes.h"
#include "lib/ui/workshop/job_screen.h"
#include "tests/ui/workshop/place_rig.h"
#include "toolkit/controls/choice.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

namespace workshop_job_cases {

using namespace tk::testing;
using placetest::js;

// Routes are keyed by method and path, and the same strings later look up the recorded requests,
// so a test and the rig must spell them alike. The 5 here has to agree with the id given to the
// screen and with the id in kRow5.
const char* kCard = "GET /shop/jobs/5/card";
// One key serves both lists: the open jobs and the list of all differ by the query, which the
// handler in Page reads with hasShow().
const char* kJobs = "GET /shop/jobs";

// The status and the code both match what the page takes for "no such job". The test of a refused
// move builds the same status, code and message by hand, so a change here has to be made there
// too.
mtest::FakeAnswer notFound() { return mtest::FakeAnswer::json(404, js(R"({"error":{"code":"not_found","message":"No such job."}})")); }

// `extra` is pasted in just before the closing brace, so it must start with a comma, as in `,
// "waitingFor":"Pads"`. An empty one leaves the plain card. The default card has no complaint, and
// so no fault code.
rt::Json deskCard(const char* status = "working", const char* extra = "") {
    return js((std::string(R"({"id":5,"no":"J-5","status":")") + status + R"(","open":true,
        "car":{"id":31,"label":"Camry 2018"},"customer":{"name":"Ali","phone":"07701234567"},"found":"Worn pads")" + extra + "}").c_str());
}

// A list row is flat: the car is a plain string and the name and phone sit at the top, where the
// desk card nests them in objects. The codes card test depends on the P0301 in the complaint.
const char* kRow5 = R"({"id":5,"no":"J-5","status":"working","car":"Camry 2018","name":"Ali","phone":"07701234567","found":"Worn pads","complaint":"P0301 misfire"})";

// The constructor signs in, sets the routes, shows the page and settles it, so a test can check
// the first load at once. A route set afterwards affects later requests, which is how the tests
// make the service change its mind about a job.
struct Page {
    placetest::Rig r;
    // The desk card and the open and all lists as given ("" answers an empty list).
    Page(std::function<mtest::FakeAnswer(const rt::HttpRequest&)> card, const char* open, const char* all,
         std::vector<const char*> may = {"jobs", "money"}, std::optional<mer::PlaceJob> row = std::nullopt) {
        // The rights and the routes go in before show(), because the page makes its first requests
        // while it settles below.
        r.signIn(std::move(may));
        r.route(kCard, std::move(card));
        // The text goes between the brackets as it is: "" gives {"data":[]}, and one row gives a
        // list of one.
        const std::string openList = std::string(R"({"data":[)") + open + "]}";
        const std::string allList = std::string(R"({"data":[)") + all + "]}";
        // The two lists are captured by value because the handler is called again on reloads,
        // after the constructor's locals are gone.
        r.route(kJobs, [openList, allList](const rt::HttpRequest& q) {
            return mtest::FakeAnswer::json(200, js((placetest::hasShow(q) ? allList : openList).c_str()));
        });
        r.route("GET /shop/jobs/5/scans", mtest::FakeAnswer::json(200, js(R"({"data":[]})")));
        // Without a row the page knows just the id and has to learn the rest from the service;
        // with one it has the opener's copy of the job from the start.
        r.show(std::make_shared<mer::PlaceJobScreen>(mer::PlaceJobScreenArgs{.id = 5, .row = std::move(row)}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    // Tells the form from the keys on the page, and the order of the checks matters. A page with
    // the desk card shows the job summary as well as the notes card, so asking for "job-summary"
    // before "dj-notes" would report a full page as light.
    QString form() {
        if (t().exists(find::byKey("job-gone"))) return QStringLiteral("gone");
        if (t().exists(find::byKey("dj-notes"))) return QStringLiteral("full");
        if (t().exists(find::byKey("job-summary"))) return QStringLiteral("light");
        // Neither a form nor the gone page, as after a failure that says nothing about whether the
        // job exists.
        return QStringLiteral("none");
    }
};

TEST(WorkshopJobPage, TheFormALoadEndsIn) {
    const auto& l = placetest::en();
    // A delivered job sits in the list of all but not in the open one, which is how the third case
    // tells the two lists apart.
    const char* delivered = R"({"id":5,"no":"J-5","status":"delivered","car":"Camry 2018"})";
    struct Case {
        const char* what;
        std::function<mtest::FakeAnswer(const rt::HttpRequest&)> card;
        const char* open;
        const char* all;
        QString form;
        bool chips;  // the status chips
        QString desk;  // the web-desk button's label, empty when absent
    };
    // The lists decide the outcome once the desk answers "not_found": a row in the open list gives
    // the light form with chips, a row just in the list of all gives it without them, and no row
    // means gone. In the last case the lists do hold the job, yet a 500 ends in no form, because
    // that failure does not send the page to the lists.
    const std::vector<Case> cases{
        {"desk card", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, deskCard()); }, "", "", "full", true, {}},
        {"only the open list", [](const rt::HttpRequest&) { return notFound(); }, kRow5, kRow5, "light", true, l.gwDeliverDesk()},
        {"only the list of all", [](const rt::HttpRequest&) { return notFound(); }, "", delivered, "light", false, l.gwOpenJob()},
        {"in neither list", [](const rt::HttpRequest&) { return notFound(); }, "", "", "gone", false, l.gwOpenJob()},
        {"another failure", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(500, js(R"({"error":{"code":"server"}})")); }, kRow5, kRow5, "none", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page p(c.card, c.open, c.all);
        EXPECT_EQ(p.form(), c.form);
        EXPECT_EQ(p.t().exists(find::byKey("to-working")), c.chips);
        // A missing button reads as an empty string, which equals the empty label of the cases
        // without one, so a single line checks both the button's presence and its words.
        EXPECT_EQ(p.t().exists(find::byKey("job-desk")) ? p.t().text(find::descendant(find::byKey("job-desk"), find::byType<tk::Text>())) : QString(), c.desk);
        // The lists are asked only after the desk said it has no such job.
        EXPECT_EQ(p.r.requests(kJobs).empty(), c.form == u"full" || c.form == u"none");
    }
}

TEST(WorkshopJobPage, WithoutTheMoneyRightTheDeskButtonOnlyOpensTheJob) {
    // The answers are those of the "only the open list" case, where both rights gave the deliver
    // label. The missing money right is the one difference, so it accounts for the other label.
    Page p([](const rt::HttpRequest&) { return notFound(); }, kRow5, kRow5, {"jobs"});
    EXPECT_EQ(p.t().text(find::descendant(find::byKey("job-desk"), find::byType<tk::Text>())), placetest::en().gwOpenJob());
}

TEST(WorkshopJobPage, AGoneJobKeepsTheOpenersTitle) {
    mer::PlaceJob row;
    row.id = 5;
    row.no = QStringLiteral("J-5");
    // No answer of the service in this test names a Kia Rio, so finding it in the title shows that
    // the title came from the row handed over by the opener.
    row.car = QStringLiteral("Kia Rio");
    row.status = QStringLiteral("working");
    Page p([](const rt::HttpRequest&) { return notFound(); }, "", "", {"jobs"}, row);
    EXPECT_EQ(p.form(), "gone");
    EXPECT_TRUE(p.t().text(find::byKey("job-title")).contains("Kia Rio"));
}

TEST(WorkshopJobPage, AMoveTheServiceNoLongerKnowsTurnsThePageGone) {
    // The lists go on holding the job throughout. The page can therefore turn gone just because of
    // the move's own answer, not because a reload found no row.
    Page p([](const rt::HttpRequest&) { return notFound(); }, kRow5, kRow5);
    p.r.route("POST /shop/jobs/5/status", [](const rt::HttpRequest&) { return notFound(); });
    p.t().tap(find::byKey("to-ready"));
    p.t().pumpAndSettle();
    // The expected words come from the same function and the same error as the page's, so the test
    // checks which error is told without fixing its wording here.
    EXPECT_EQ(p.t().snackText(), mer::shopErrorText(placetest::en(), mer::ApiException(404, QStringLiteral("not_found"), QStringLiteral("No such job."))));
    EXPECT_EQ(p.form(), "gone");
}

TEST(WorkshopJobPage, MovingToReadyOffersToTellTheCustomerOnlyWithTheJobsRight) {
    // Both runs tap the same chip and expect the same request, so the money right alone is enough
    // to move a job. What the jobs right adds is the sheet for telling the customer.
    for (const bool jobs : {true, false}) {
        SCOPED_TRACE(jobs);
        Page p([](const rt::HttpRequest&) { return notFound(); }, kRow5, kRow5, jobs ? std::vector<const char*>{"jobs"} : std::vector<const char*>{"money"});
        p.r.route("POST /shop/jobs/5/status", [](const rt::HttpRequest&) {
            // A move is answered with a flat row, not with a desk card. The name, car and phone in
            // it are what the message and the chat below are made of.
            return mtest::FakeAnswer::json(200, js(R"({"id":5,"no":"J-5","status":"ready","car":"Camry 2018","name":"Ali","phone":"07701234567"})"));
        });
        p.t().tap(find::byKey("to-ready"));
        p.t().pumpAndSettle();
        EXPECT_EQ(placetest::bodyOf(p.r.requests("POST /shop/jobs/5/status")[0]), js(R"({"to":"ready"})"));
        EXPECT_EQ(p.t().exists(find::byKey("tell-sheet")), jobs);
        // The rest works inside the sheet, which the run without the jobs right does not have.
        if (!jobs) continue;
        EXPECT_TRUE(p.t().exists(find::text(placetest::en().gwTellTitle())));
        EXPECT_EQ(p.t().text(find::byKey("tell-text")), "Hello Ali. Your Camry 2018 is ready to collect. — Karim Motors");
        p.t().tap(find::byKey("tell-wa"));
        p.t().pumpAndSettle();
        // Stops the test here when no link was opened, since the next line reads the first one.
        ASSERT_EQ(p.r.fakes->links->launched.size(), 1u);
        // The local number 07701234567 loses its leading 0 and gets the country code 964, giving
        // 9647701234567.
        EXPECT_TRUE(p.r.fakes->links->launched[0].toString().contains("9647701234567"));
        EXPECT_TRUE(p.t().exists(find::byKey("job-tell")));  // a ready job keeps the button
    }
}

TEST(WorkshopJobPage, ChoosingTheCurrentStatusDoesNothing) {
    Page p([](const rt::HttpRequest&) { return notFound(); }, kRow5, kRow5);
    // kRow5 is already "working", so this chip stands for the status the job has.
    p.t().tap(find::byKey("to-working"));
    p.t().pumpAndSettle();
    EXPECT_TRUE(p.r.requests("POST /shop/jobs/5/status").empty());
}

TEST(WorkshopJobPage, TheNotesCardSavesThroughThePageAndShowsTheWarning) {
    Page p([](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, deskCard()); }, "", "");
    auto& t = p.t();
    EXPECT_FALSE(t.exists(find::byKey("job-found")));  // the notes card holds it now
    EXPECT_EQ(t.text(find::byKey("dj-found-text")), "Worn pads");
    p.r.route("POST /shop/jobs/5/notes", [](const rt::HttpRequest&) {
        // The answer drives both checks at the end: "warn" becomes the snack, and "waitingFor"
        // brings up the waiting line on the card.
        return mtest::FakeAnswer::json(200, deskCard("working", R"(, "waitingFor":"Pads", "warn":"Saved on this phone only.")"));
    });
    t.tap(find::byKey("dj-notes-edit"));
    t.pumpAndSettle();
    t.enterText(find::byKey("dj-waiting"), QStringLiteral(" Pads "));
    t.tap(find::byKey("dj-notes-ok"));
    t.pumpAndSettle();
    // The spaces typed around "Pads" are trimmed, and the found text goes along although it was
    // not touched. The request says "waiting_for" where the card says "waitingFor".
    EXPECT_EQ(djtest::sentBody(p.r.requests("POST /shop/jobs/5/notes")[0]), js(R"({"found":"Worn pads","waiting_for":"Pads"})"));
    EXPECT_EQ(t.snackText(), "Saved on this phone only.");
    EXPECT_TRUE(t.exists(find::byKey("dj-waits")));
}

TEST(WorkshopJobPage, APictureIsAddedWithTheStageChosenAndACancelSendsNothing) {
    // The stage is a mere suggestion: below, a working job, for which "after" is suggested, gets a
    // picture sent as "before" because that is what was tapped.
    EXPECT_EQ(mer::suggestedStage("working"), "after");
    EXPECT_EQ(mer::suggestedStage("ready"), "after");
    EXPECT_EQ(mer::suggestedStage("approval"), "before");
    Page p([](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, deskCard()); }, "", "");
    auto& t = p.t();
    p.r.route("POST /shop/jobs/5/photos", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, deskCard()); });
    // The picker given up: nothing is asked of the service.
    t.tap(find::byKey("dj-photo-gallery"));
    t.pumpAndSettle();
    // No picture has been handed to the fake picker so far, so there is nothing to ask a stage for
    // and the sheet stays away.
    EXPECT_FALSE(t.exists(find::byKey("dj-stage-before")));
    // A picture, then the stage sheet closed without a choice: dropped.
    p.r.fakes->pictures->nextBytes = djtest::picture(Qt::red);
    t.tap(find::byKey("dj-photo-camera"));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("dj-stage-after")));
    t.tapBarrier();
    t.pumpAndSettle();
    EXPECT_TRUE(p.r.requests("POST /shop/jobs/5/photos").empty());
    // Chosen "before" for a working job.
    p.r.fakes->pictures->nextBytes = djtest::picture(Qt::red);
    t.tap(find::byKey("dj-photo-camera"));
    t.pumpAndSettle();
    t.tap(find::byKey("dj-stage-before"));
    t.pumpAndSettle();
    ASSERT_EQ(p.r.requests("POST /shop/jobs/5/photos").size(), 1u);
    EXPECT_TRUE(p.r.requests("POST /shop/jobs/5/photos")[0].body.contains("before"));
    // Three times the picker was opened: the gallery without a result, the camera dropped at the
    // stage sheet, and the camera with a stage chosen. A single upload came of them.
    EXPECT_EQ(p.r.fakes->pictures->asked.size(), 3u);
}

TEST(WorkshopJobPage, ThePicturesCardOfAnOpenAndOfAClosedJob) {
    const auto& l = placetest::en();
    struct Case {
        const char* what;
        const char* card;
        bool shown;    // the card with its heading
        bool tile;     // the picture's tile
        bool buttons;  // taking and picking a picture
    };
    // An open job keeps the card even when empty, because pictures can be added. A closed one
    // keeps it just for the pictures it already has, without the buttons, and loses the whole card
    // when there are none.
    const std::vector<Case> cases{
        {"open, no pictures", R"({"id":5,"no":"J-5","status":"working","open":true})", true, false, true},
        {"closed with a picture", R"({"id":5,"no":"J-5","status":"delivered","open":false,"photos":[{"id":8,"stage":"after"}]})", true, true, false},
        {"closed without pictures", R"({"id":5,"no":"J-5","status":"delivered","open":false})", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsed once outside the handler and captured by value, so that every load of this page
        // gets the same card.
        const rt::Json card = js(c.card);
        Page p([card](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, card); }, "", "");
        auto& t = p.t();
        ASSERT_EQ(p.form(), "full");
        EXPECT_EQ(t.exists(find::byKey("dj-photos-head")), c.shown);
        if (c.shown) EXPECT_EQ(t.text(find::byKey("dj-photos-head")), l.djPhotos());
        // The "no pictures" line belongs to a card that is shown and empty. For the closed job
        // without pictures the card is absent, so the line must be absent too.
        EXPECT_EQ(t.exists(find::text(l.djNoPhotos())), c.shown && !c.tile);
        EXPECT_EQ(t.exists(find::byKey("dj-photo-8")), c.tile);
        // The 8 in the key is the picture's id from the answer, and its stage "after" appears on
        // the tile in the page's language.
        if (c.tile) EXPECT_TRUE(t.exists(find::descendant(find::byKey("dj-photo-8"), find::text(l.djAfter()))));
        EXPECT_EQ(t.exists(find::byKey("dj-photo-camera")), c.buttons);
        EXPECT_EQ(t.exists(find::byKey("dj-photo-gallery")), c.buttons);
    }
}

TEST(WorkshopJobPage, CodesOfTheJobLinkToTheirExplanationWithoutACircuitButton) {
    // The page is in its light form here, so the code is taken from the row's complaint, "P0301
    // misfire".
    Page p([](const rt::HttpRequest&) { return notFound(); }, kRow5, kRow5);
    auto& t = p.t();
    ASSERT_TRUE(t.exists(find::byKey("job-codes")));
    EXPECT_TRUE(t.exists(find::byKey("job-code-P0301")));
    EXPECT_FALSE(t.exists(find::byKey("code-map-P0301")));
    // Counting the routes before the tap shows that exactly one page was pushed on top.
    const auto before = t.routes().size();
    t.tap(find::byKey("code-open-P0301"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), before + 1);
    EXPECT_TRUE(t.exists(find::text(placetest::en().codeTitle())));
}

// Each statement of the page reads what is shown beside it: the codes card
// names a code as the repair guide does, and the live card does not say a job
// with kept sessions has no readings.
TEST(WorkshopJobPage, TheCodesAndLiveCardsAgreeWithTheirNeighbours) {
    // guideCodes and sessions are raw JSON arrays pasted into the answers. A null title means the
    // guide has no words for the code, and noneNow means sessions are kept although none is
    // running.
    struct Case {
        const char* name;
        const char* guideCodes;
        const char* sessions;
        const char* title;
        bool noneNow;
    };
    const char* session = R"({"id": 3, "moment": "before", "startedAt": "2026-12-17T09:00:00Z", "seconds": 60, "received": 30,
                              "columns": [{"id": "rpm", "name": "Engine speed", "unit": "rpm"}]})";
    // The case below keeps just a pointer into this string, so it must be declared first and live
    // as long as the cases.
    const std::string two = std::string("[") + session + ", " + session + "]";
    const Case cases[] = {
        {"a guide that names the code, two sessions", R"([{"code": "P0301", "title": "Misfire on cylinder 1, as the guide says", "source": "reviewed"}])",
         two.c_str(), "Misfire on cylinder 1, as the guide says", true},
        {"a guide without a word for it, no session", R"([{"code": "P0301", "source": "none"}])", "[]", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string guide = std::string(R"({"carId": 3, "earlier": [], "codes": )") + c.guideCodes + "}";
        const std::string live = std::string(R"({"now": {"state": "none"}, "open": true, "compare": {}, "sessions": )") + c.sessions + "}";
        // Built on the rig directly, not on Page: Page settles in its constructor, and the guide
        // and live routes have to be there before the first load.
        placetest::Rig r;
        r.signIn(std::vector<const char*>{"jobs", "money"});
        r.route(kCard, mtest::FakeAnswer::json(200, deskCard("working", R"(,"complaint":"P0301 misfire")")));
        r.route(kJobs, mtest::FakeAnswer::json(200, js((std::string(R"({"data":[)") + kRow5 + "]}").c_str())));
        r.route("GET /shop/jobs/5/scans", mtest::FakeAnswer::json(200, js(R"({"data":[]})")));
        r.route("GET /shop/jobs/5/faults", mtest::FakeAnswer::json(200, js(guide.c_str())));
        r.route("GET /shop/jobs/5/live", mtest::FakeAnswer::json(200, js(live.c_str())));
        r.route("GET /shop/jobs/5/live/now", mtest::FakeAnswer::json(200, js(R"({"state": "none"})")));
        r.show(std::make_shared<mer::PlaceJobScreen>(mer::PlaceJobScreenArgs{.id = 5}));
        r.t.pumpAndSettle();
        // The code must stand in the repair guide and in the codes card at once, or there would be
        // no two names to compare.
        ASSERT_TRUE(r.t.exists(find::byKey("jf-code-P0301")));
        ASSERT_TRUE(r.t.exists(find::byKey("job-code-P0301")));
        const QString title = r.t.text(find::byKey("code-title-P0301"));
        // The page isolates the title's text direction, so the expected title goes through the
        // same function before the two are compared.
        if (c.title) EXPECT_EQ(title, mer::autoIsolate(QString::fromLatin1(c.title)));
        else EXPECT_FALSE(title.contains(QStringLiteral("as the guide says")));
        EXPECT_EQ(r.t.exists(find::byKey("lv-sessions")), c.noneNow);
        // "None now" goes with kept sessions, while the plain "none" goes with no session at all;
        // showing the plain one beside two sessions would contradict the list.
        EXPECT_EQ(r.t.exists(find::byKey("lv-none-now")), c.noneNow);
        EXPECT_EQ(r.t.exists(find::byKey("lv-none")), !c.noneNow);
    }
}

TEST(WorkshopJobPage, NotFoundFromEachFormGoesWhereTheListsSay) {
    // The page starts in a form, then the desk forgets the job (its card, its
    // actions and its moves answer "not_found") and the lists hold it or not;
    // a reload looks it up in the lists, a move turns the page gone, and a
    // failed action only says so.
    struct Case {
        const char* what;
        const char* start;  // "full", "light" or "gone"
        const char* step;  // "load", "move" or "press"
        bool listed;  // the lists still hold the job after the desk forgot it
        QString form;
        bool snack;
    };
    // The "moved" rows have the job still listed and end gone all the same, so a move does not ask
    // the lists. The "an action" row stays full: a note that could not be saved does not take the
    // card away.
    const std::vector<Case> cases{
        {"full, reloaded, listed", "full", "load", true, "light", false},
        {"full, reloaded, in no list", "full", "load", false, "gone", false},
        {"light, reloaded, in no list", "light", "load", false, "gone", false},
        {"gone, reloaded, listed again", "gone", "load", true, "light", false},
        {"full, moved", "full", "move", true, "gone", true},
        {"light, moved", "light", "move", true, "gone", true},
        {"full, an action", "full", "press", true, "full", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString start = QString::fromLatin1(c.start);
        const bool full = start == u"full";
        // The lists are filled just for the light start. With a desk that knows nothing, empty
        // lists give the gone start, and the full start has no need of them.
        Page p([full](const rt::HttpRequest&) { return full ? mtest::FakeAnswer::json(200, deskCard()) : notFound(); },
               start == u"light" ? kRow5 : "", start == u"light" ? kRow5 : "");
        auto& t = p.t();
        ASSERT_EQ(p.form(), start);
        const std::string list = std::string(R"({"data":[)") + (c.listed ? kRow5 : "") + "]}";
        // Setting a route again replaces its answer. This comes after the check of the starting
        // form, so the page has loaded from the old answers first.
        p.r.route(kCard, [](const rt::HttpRequest&) { return notFound(); });
        p.r.route(kJobs, [list](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, js(list.c_str())); });
        p.r.route("POST /shop/jobs/5/status", [](const rt::HttpRequest&) { return notFound(); });
        p.r.route("POST /shop/jobs/5/notes", [](const rt::HttpRequest&) { return notFound(); });
        const QString step = QString::fromLatin1(c.step);
        if (step == u"load") {
            // Fails here if the pull could not be made, rather than judging a form that was not
            // reloaded.
            ASSERT_TRUE(pull(t, find::byKey("loads-refresh")));
        } else if (step == u"move") {
            t.tap(find::byKey("to-ready"));
        } else {
            t.tap(find::byKey("dj-notes-edit"));
            t.pumpAndSettle();
            // Changes a field, so that there is something to save and the refusal comes from the
            // notes call.
            t.enterText(find::byKey("dj-waiting"), QStringLiteral("Pads"));
            t.tap(find::byKey("dj-notes-ok"));
        }
        t.pumpAndSettle();
        EXPECT_EQ(p.form(), c.form);
        EXPECT_EQ(t.snackShown(), c.snack);
        // In the "moved" rows the tap was on "ready", so this also says that a refused move offers
        // no message to the customer.
        EXPECT_FALSE(t.exists(find::byKey("tell-sheet")));
    }
}

}  // namespace workshop_job_cases
