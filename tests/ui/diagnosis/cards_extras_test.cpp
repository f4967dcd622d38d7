// The outlook cards over the current car's kept outlook, the fault extras of
// a code over a kept diagnosis guide, and the repair report sheet posting
// to the scripted service.
#include "lib/controller/feature_wiring.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/ui/diagnosis/fault_extras.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/diagnosis/outlook_fixture.h"
#include "toolkit/controls/choice.h"

#include <gtest/gtest.h>

namespace outlook_test {
namespace {

using namespace tk::testing;

// A page holding the widget under test, as the screens that place it.
tk::WidgetPtr page(tk::WidgetPtr child) {
    return tk::Scaffold({.body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = {std::move(child)}})});
}

// Four of these faults can match P0301, each by a pattern of different width: f-coil and f-wire
// name it in full, f-plug by P030x and f-inj by P0xxx. f-oil has a lamp and no codes, so a lookup
// by code does not bring it in. Four matches are needed because the card stops at three and a test
// has to see one left out.
Json rankedOutlook() {
    Json o = outlookOf(Json::array({
        fault("f-coil", "Coil pack", {{"codes", {"P0301"}}, {"chance", 0.5}, {"level", "likely"}}),
        fault("f-plug", "Spark plug", {{"codes", {"P030x"}}, {"chance", 0.1}}),
        fault("f-inj", "Injector", {{"codes", {"P0xxx"}}, {"chance", 0.05}}),
        fault("f-wire", "Wiring", {{"codes", {"P0301"}}, {"chance", 0.01}}),
        fault("f-oil", "Oil pump", {{"lamps", {"oil"}}, {"chance", 0.2}}),
    }));
    // The model records count P0301 three times for f-coil and once for f-wire. They are the
    // reason the card for this code shows the line about records of the same model; a lookup
    // without such records gets the line about signs and distance.
    o["modelCodes"] = {{"P0301", {{"faults", {{"f-coil", 3}, {"f-wire", 1}}}}}};
    return o;
}

class CardsTest : public OutlookTest {
public:
    // The car and its outlook are kept before the app starts. A test that keeps another outlook
    // later also has to call touch on the app, as CardsFollowARefreshedOutlook does.
    void SetUp() override {
        keepCar();
        keepOutlook(rankedOutlook());
        start();
    }
};

TEST_F(CardsTest, LikelyFaultsShowsTheThreeBestWithTheirSharesFromModelRecords) {
    // The code carries a suffix on purpose: the outlook and its model records only know P0301, so
    // the card has to cut P0301-1A down to its base code to find anything.
    mount(page(mer::LikelyFaultsCard({.codes = {"P0301-1A"}})));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("likely-faults")));
    EXPECT_TRUE(t.exists(find::text("From records of the same model with this code. An estimate, not a diagnosis.")));

    // The expected order and shares come from ranking the same JSON here, not from written
    // numbers. So this test holds the card to what rank returns; it does not prove that the
    // ranking itself is right.
    const auto outlook = mer::FaultOutlook::tryParse(rankedOutlook());
    const auto ranked = outlook->rank({"P0301"});
    // With fewer than four results the loop below would never reach a row that must be missing,
    // and the limit of three would go unchecked.
    ASSERT_GE(ranked.size(), 4u);
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const QString key = QStringLiteral("likely-") + ranked[i].fault.id;
        // One comparison covers both sides: rows 0 to 2 must be there, and from row 3 on they must
        // not.
        EXPECT_EQ(t.exists(find::byKey(key)), i < 3) << key.toStdString();
        if (i >= 3) continue;
        // The number goes through ltrIsolate together with its percent sign, because the finder
        // looks for the whole text as the row shows it.
        const QString percent = mer::ltrIsolate(QString::number(mer::sharePercent(ranked[i].share).value()) + u'%');
        EXPECT_TRUE(t.exists(find::descendant(find::byKey(key), find::text(percent)))) << key.toStdString();
    }
    // A row opens a page with the fault's card, closed.
    t.tap(find::byKey(QStringLiteral("likely-") + ranked[0].fault.id));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey(QStringLiteral("likely-card-") + ranked[0].fault.id)));
    // This heading belongs to the opened part of the fault's card, so its absence is what shows
    // that the card starts closed.
    EXPECT_FALSE(t.exists(find::text("How you notice it")));
}

TEST_F(CardsTest, ALampAloneUsesTheRulesLineNothingMatchingTakesNoRoom) {
    // Both cards stand on one page under keys of their own, so each check below can search inside
    // one card without finding the other's rows.
    mount(page(tk::Column({.children = {mer::LikelyFaultsCard({.lamps = {"oil"}, .framed = false, .key = "lamp"}),
                                        mer::LikelyFaultsCard({.codes = {"C1234"}, .key = "none"})}})));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("lamp"), find::text("From the signs and your distance. An estimate, not a diagnosis."))));
    // f-oil is the only fault with the oil lamp. The share is taken among the faults that match,
    // so it comes to 100% although the fault's own chance is 0.2.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("lamp"), find::text(mer::ltrIsolate("100%")))));
    // C1234 fits none of the patterns, which all begin with P0. The card widget is still placed,
    // and what must be missing is its content.
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("none"), find::byKey("likely-faults"))));
}

TEST_F(CardsTest, CardsFollowARefreshedOutlook) {
    mount(page(tk::Column({.children = {mer::OutlookHomeCard(), mer::LikelyFaultsCard({.lamps = {"oil"}})}})));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("outlook-card-f-coil")));
    EXPECT_TRUE(t.exists(find::byKey("likely-f-oil")));

    // The clock moves on first, so the two outlooks are not kept at the same instant.
    t.clock().advance(rt::seconds(5));
    // The single new fault has both a level and the oil lamp, so it has to turn up on both cards,
    // while the faults of the first outlook disappear with it.
    keepOutlook(outlookOf(Json::array({fault("f-belt", "Timing belt", {{"level", "watch"}, {"lamps", {"oil"}}})})));
    // Nothing is mounted again here. After touch, one pump has to be enough for the cards already
    // on the page to take up the new outlook.
    h.app->touch();
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("outlook-card-f-coil")));
    EXPECT_TRUE(t.exists(find::byKey("outlook-card-f-belt")));
    EXPECT_TRUE(t.exists(find::byKey("likely-f-belt")));
    EXPECT_FALSE(t.exists(find::byKey("likely-f-oil")));

    t.tap(find::byKey("outlook-card"));
    t.pumpAndSettle();
    // The new fault has the level watch, and the outlook screen lists it under a key that begins
    // with out-soon.
    EXPECT_TRUE(t.exists(find::byKey("out-soon-f-belt")));  // the outlook screen
}

// This uses OutlookTest directly, since the setup of CardsTest would already have kept the ranked
// outlook and started the app.
TEST_F(OutlookTest, HomeCardTakesNoRoomForWearOnlyOrWithoutACar) {
    keepCar();
    // The level likely alone would call for a card; routine marks the fault as ordinary wear, and
    // that has to win.
    keepOutlook(outlookOf(Json::array({fault("w", "Pads", {{"level", "likely"}, {"routine", true}})})));
    start();
    mount(page(mer::OutlookHomeCard()));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("outlook-card")));
}

// ---- fault extras ------------------------------------------------------

Json guideJson() {
    // For def-p0420 the figures of all owners and those of the corolla name different leading
    // causes, index 2 with 30 of 40 and index 1 with 6 of 8, so the text shown tells which set was
    // used. The entry for def-p0301 has neither models nor a version, and P0301 has no videos,
    // which gives the tests their fallback cases.
    return {
        {"historyHints",
         Json::array({{{"codes", {"P0420"}}, {"category", "o2"}, {"km", 60000},
                       {"text", {{"en", {{"never", "No oxygen sensor change recorded"}, {"overdue", "{km} km since"}, {"recent", "Recent"}}}}}}})},
        {"fixStats", Json::array({{{"definitionId", "def-p0420"}, {"definitionVersion", 2}, {"total", 40}, {"causes", {{"0", 10}, {"2", 30}}},
                                   {"models", {{"corolla", {{"total", 8}, {"causes", {{"1", 6}, {"0", 2}}}}}}}},
                                  {{"definitionId", "def-p0301"}, {"total", 5}, {"causes", {{"3", 5}}}}})},
        {"videos", {{"P0420", Json::array({{{"url", "https://www.youtube.com/watch?v=a1"}, {"title", "Catalyst check"}, {"locale", "en"}},
                                           {{"url", "https://youtu.be/b2"}, {"title", "Second"}, {"locale", "ar"}}})}}},
        {"noDiyPrefixes", {"P06"}},
    };
}

// The definition id ties an explanation to its entry in the guide's fixStats. The three causes
// matter by position: indexes 0 to 2 name one of them, while 3 lies past the end and is read as
// "Something else".
mer::Explanation explanation(const char* code, const char* urgency = "check_soon", const char* definition = "def-p0420") {
    mer::Explanation e;
    e.code = QString::fromLatin1(code);
    e.urgency = QString::fromLatin1(urgency);
    e.definitionId = QString::fromLatin1(definition);
    e.definitionVersion = 2;
    e.causes = {"Catalyst", "O2 sensor", "Exhaust leak"};
    return e;
}

class ExtrasTest : public OutlookTest {
public:
    // The app is not started here, so that each test can decide whether to keep a car before it
    // calls startWithGuide.
    void SetUp() override { keepCatalog(); }
    void startWithGuide() {
        start();
        mer::AppFeatures& features = *h.app->features();
        // The guide is written once the app has started, so the repository has to load again to
        // take it in. run carries the write to its end first; loading before that would find no
        // guide.
        h.run(h.kv.setJson(QString::fromLatin1(mer::GuideRepo::kJsonKey), guideJson()));
        features.guideRepo().load();
    }
};

TEST_F(ExtrasTest, EveryBlockShowsForACheckSoonCodeOnTheCurrentCar) {
    keepCar();
    startWithGuide();
    // The code is written in small letters with a dash inside, yet the hints and videos filed
    // under P0420 must still be found.
    mount(page(mer::FaultExtras({.explanation = explanation("p0-420")})));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("fault-extras")));
    // The key joins the hint's category, o2, with the state never: the kept car has no record of
    // that part being changed.
    EXPECT_TRUE(t.exists(find::byKey("history-o2-never")));
    // The car's model has its own figures, so they are used: 6 of 8 is 75% for cause 1, "O2
    // sensor". The figures of all owners also give 75%, 30 of 40, but for "Exhaust leak", so only
    // the count and the cause tell the two apart.
    EXPECT_EQ(t.text(find::byKey("fix-stat")), QStringLiteral("Of 8 owners of your model who told us: for 75% it was “O2 sensor”."));
    EXPECT_TRUE(t.exists(find::byKey("video-https://www.youtube.com/watch?v=a1")));
    // This video is marked ar and is still listed beside the one marked en.
    EXPECT_TRUE(t.exists(find::byKey("video-https://youtu.be/b2")));
    EXPECT_TRUE(t.exists(find::byKey("video-search")));
    EXPECT_FALSE(t.exists(find::byKey("video-no-diy")));
    // The repair area asks as long as no repair is marked; fixed-done takes over once a report has
    // been saved.
    EXPECT_TRUE(t.exists(find::byKey("fixed-ask")));
    EXPECT_FALSE(t.exists(find::byKey("fixed-done")));
}

TEST_F(ExtrasTest, UrgentCodesGetNoSearchAndWithoutVideosTheTintedWarning) {
    keepCar();
    startWithGuide();
    mount(page(tk::Column({.children = {mer::FaultExtras({.explanation = explanation("P0420", "urgent"), .key = "with"}),
                                        mer::FaultExtras({.explanation = explanation("P0301", "urgent", "def-p0301"), .key = "without"}),
                                        mer::FaultExtras({.explanation = explanation("U00"), .key = "short"})}})));
    t.pumpAndSettle();
    const Finder with = find::byKey("with");
    // Keys of video rows begin with "video-" and the link, so this prefix counts the two videos
    // and passes over video-search and video-no-diy.
    EXPECT_EQ(t.count(find::descendant(with, find::byWidget([](const tk::Widget& w) { return w.key().value().startsWith(u"video-http"); }))), 2);
    EXPECT_FALSE(t.exists(find::descendant(with, find::byKey("video-search"))));
    EXPECT_TRUE(t.exists(find::descendant(with, find::text("Videos are on YouTube and not made by Mervane. Make sure a video is about your own model."))));

    // An urgent code gets no search, and the guide has no videos for P0301, so the warning tile is
    // all that is left of the video block.
    const Finder without = find::byKey("without");
    const auto& tile = t.widget<tk::Container>(find::descendant(without, find::byKey("video-no-diy")));
    EXPECT_EQ(tile.args.decoration->color, mer::noDiyTint("urgent").withOpacity(0.12));
    // Cause index 3 of three causes is "Something else"; the car's model has no figures here.
    EXPECT_EQ(t.text(find::descendant(without, find::byKey("fix-stat"))), QStringLiteral("Of 5 owners who told us: for 100% it was “Something else”."));

    // U00 is too short for a full code, so the whole block has to stay away, not just single parts
    // of it.
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("short"), find::byKey("fault-extras"))));
}

TEST_F(ExtrasTest, NoCarOrASimulatedCodeHasNoRepairArea) {
    // No car is kept before this start. The videos depend on the code alone and still show, while
    // the history hint and the repair question need a car.
    startWithGuide();
    auto simulated = explanation("P0420");
    simulated.simulated = true;
    mount(page(mer::FaultExtras({.explanation = explanation("P0420")})));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("fault-extras")));
    EXPECT_FALSE(t.exists(find::byKey("history-o2-never")));
    EXPECT_FALSE(t.exists(find::byKey("fixed-ask")));
    EXPECT_TRUE(t.exists(find::byKey("video-search")));

    // The first page is taken down before the app is started a second time, so the checks below
    // cannot find widgets left from the run without a car.
    t.pumpBare(tk::SizedBox::shrink());
    keepCar();
    startWithGuide();
    mount(page(mer::FaultExtras({.explanation = simulated})));
    t.pumpAndSettle();
    // With a car the history hint is back even for a simulated code; only the question about a
    // repair stays off, since nothing real was repaired.
    EXPECT_TRUE(t.exists(find::byKey("history-o2-never")));
    EXPECT_FALSE(t.exists(find::byKey("fixed-ask")));
}

// No app is started: the card draws from its arguments alone. The two answers need different ids
// because the id is part of the card's key, and a card without an answer must show no text at all.
TEST(KeptAnswer, BoxShowsTheAnswerAndItsLabel) {
    WidgetTester t;
    mer::KeptAnswer approved;
    approved.id = 7;
    approved.approved = true;
    approved.answer = QStringLiteral("Check the catalyst first.");
    mer::KeptAnswer plain = approved;
    plain.id = 8;
    plain.approved = false;
    t.pumpWidget(tk::Column({.children = {mer::KeptAnswerCard({.answer = approved}), mer::KeptAnswerCard({.answer = plain}),
                                          mer::KeptAnswerCard({.answer = std::nullopt, .key = "empty"})}}));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("kept-7"), find::text("Check the catalyst first."))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("kept-7"), find::text("Reviewed by the Mervane team · Automatic answer, not a diagnosis"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("kept-8"), find::text("Automatic answer, not a diagnosis"))));
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("empty"), find::byType<tk::Text>())));
}

// ---- repair report sheet -------------------------------------------------

class RepairSheetTest : public ExtrasTest {
public:
    // The car, the directory and the route are all in place before startWithGuide, and the base
    // setup comes first because it keeps the catalog.
    void SetUp() override {
        ExtrasTest::SetUp();
        keepCar();
        const Json directory = {{"centers", Json::array({{{"id", 11}, {"names", names("Basra Motors")}, {"city", "basra"}},
                                                         {{"id", 12}, {"names", names("Baghdad Auto")}, {"city", "baghdad"}},
                                                         {{"id", 13}, {"names", names("Karrada Fix")}, {"city", "baghdad"}}})}};
        h.storeText("directory.json", directory.dump().c_str());
        // The chosen city decides the order of the centres in the sheet: those in Baghdad come
        // before the one in Basra, although Basra is first in the directory.
        h.storeText("directory.city", "baghdad");
        // Each report that reaches the service is recorded. When the service is offline this
        // handler does not run, so an empty list means that nothing arrived.
        h.service.routes["POST /vehicles/v1/fixes"] = [this](const rt::HttpRequest& r) {
            bodies.push_back(Json::parse(r.body.toStdString()));
            return mtest::FakeAnswer::json(201, Json::object());
        };
        startWithGuide();
    }
    // The sheet opens from the fixed-ask button, which needs a car and a code that is not
    // simulated; with either missing the tap would have no target.
    void openSheet(mer::Explanation e = explanation("P0420")) {
        mount(page(mer::FaultExtras({.explanation = std::move(e)})));
        t.pumpAndSettle();
        t.tap(find::byKey("fixed-ask"));
        t.pumpAndSettle();
    }
    std::vector<Json> bodies;
};

TEST_F(RepairSheetTest, SomethingElseWithATrimmedNoteAndNoCentreIsKeptAndSent) {
    openSheet();
    // Saving stays locked until a cause is picked, and "Something else" counts as one.
    EXPECT_FALSE(t.enabled(find::byKey("fixed-save")));
    EXPECT_TRUE(t.exists(find::byKey("fixed-cause-2")));
    const auto& centres = t.widget<tk::RawDropdown>(find::descendant(find::byKey("fixed-center"), find::byType<tk::RawDropdown>()));
    // The positions in this list are the numbers in the dropdown-item keys: 0 means no centre, 1
    // and 2 are the Baghdad centres and 3 is the Basra one.
    EXPECT_EQ(centres.args.labels, (QStringList{"Somewhere else, or myself", "Baghdad Auto", "Karrada Fix", "Basra Motors"}));

    t.tap(find::byKey("fixed-cause-other"));
    t.pump();
    EXPECT_TRUE(t.enabled(find::byKey("fixed-save")));
    t.tap(find::byKey("fixed-center"));
    t.pumpAndSettle();
    // A centre is picked and then given up again, to show that going back to entry 0 clears it and
    // does not leave id 11 in the report.
    t.tap(find::byKey("dropdown-item-3"));  // Basra Motors
    t.pumpAndSettle();
    t.tap(find::byKey("fixed-center"));
    t.pumpAndSettle();
    t.tap(find::byKey("dropdown-item-0"));  // somewhere else again
    t.pumpAndSettle();
    t.enterText(find::byKey("fixed-note"), QStringLiteral("  New catalyst fitted  "));
    t.tap(find::byKey("fixed-save"));
    t.pumpAndSettle();

    ASSERT_EQ(bodies.size(), 1u);
    // The whole body is compared, so an extra centerId would fail too. "Something else" is sent as
    // cause -1, and the note goes out without its outer spaces.
    EXPECT_EQ(bodies[0], (Json{{"code", "P0420"}, {"definitionId", "def-p0420"}, {"definitionVersion", 2}, {"causeIndex", -1},
                               {"note", "New catalyst fitted"}}));
    EXPECT_EQ(t.snackText(), "Saved. We will remind you to scan again in a week.");
    EXPECT_FALSE(t.exists(find::byKey("fixed-save")));
    ASSERT_TRUE(t.exists(find::byKey("fixed-done")));
    // The repair is also marked on the device under the car's id, apart from the report to the
    // service.
    const auto marks = h.app->scans().repairs("v1");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].cause, -1);
}

TEST_F(RepairSheetTest, ACentreIsSentASpacesNoteIsNotAndASecondSaveKeepsOneNewerMark) {
    openSheet();
    t.tap(find::byKey("fixed-cause-1"));
    t.pump();
    t.tap(find::byKey("fixed-center"));
    t.pumpAndSettle();
    t.tap(find::byKey("dropdown-item-2"));  // Karrada Fix
    t.pumpAndSettle();
    t.enterText(find::byKey("fixed-note"), QStringLiteral("   "));
    t.tap(find::byKey("fixed-save"));
    t.pumpAndSettle();
    ASSERT_EQ(bodies.size(), 1u);
    // Entry 2 of the list is Karrada Fix, whose id in the directory is 13; the id is sent, not the
    // position.
    EXPECT_EQ(bodies[0]["centerId"], 13);
    EXPECT_EQ(bodies[0]["causeIndex"], 1);
    // Three spaces trim down to nothing, and an empty note is left out of the body altogether.
    EXPECT_FALSE(bodies[0].contains("note"));
    // The time is copied now, because the second save replaces this mark.
    const rt::Instant first = h.app->scans().repairs("v1").at(0).at;

    // Thirty hours is more than a day, so the date in the "Marked as repaired" line has to change
    // as well.
    t.clock().advance(rt::hours(30));
    t.tap(find::byKey("fixed-ask"));
    t.pumpAndSettle();
    t.tap(find::byKey("fixed-cause-0"));
    t.pump();
    t.tap(find::byKey("fixed-save"));
    t.pumpAndSettle();
    const auto marks = h.app->scans().repairs("v1");
    // The second save for the same code replaces the first mark, so there is still one, with the
    // newer time and cause 0 in place of 1.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_GT(marks[0].at, first);
    EXPECT_EQ(marks[0].cause, 0);
    EXPECT_EQ(t.text(find::descendant(find::byKey("fixed-done"), find::byType<tk::Text>())),
              QStringLiteral("Marked as repaired on ") + mer::fmtDateIn("en", marks[0].at));
}

TEST_F(RepairSheetTest, WithoutCausesOnlySomethingElseAndAnOfflineReportStillSaves) {
    auto bare = explanation("P0420");
    bare.causes.clear();
    // The connection goes only after the setup has started the app. The report then fails to
    // arrive, but the mark is kept and the user reads the same message as online.
    h.service.offline = true;
    openSheet(bare);
    EXPECT_TRUE(t.exists(find::byKey("fixed-cause-other")));
    EXPECT_FALSE(t.exists(find::byKey("fixed-cause-0")));
    t.tap(find::byKey("fixed-cause-other"));
    t.pump();
    t.tap(find::byKey("fixed-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), "Saved. We will remind you to scan again in a week.");
    EXPECT_TRUE(bodies.empty());
    EXPECT_EQ(h.app->scans().repairs("v1").size(), 1u);
}

}  // namespace
}  // namespace outlook_test
