// The workshop app's shell and tabs over a real controller: the tabs and the
// title by rights and kind of place, the way back to the owner's side, the
// quiet reload of the shown tab, the home figures opening the jobs tab with
// a filter, the jobs chips and search, the home tab's parts by rights and
// its claims, the cases tab's choice and the more tab's tiles.
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/offline/offline.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/ui/workshop/place_shell.h"
#include "lib/ui/app/mervane_app.h"
#include "tests/ui/workshop/place_rig.h"
#include "toolkit/controls/choice.h"

#include <gtest/gtest.h>

namespace place_shell_cases {

using namespace tk::testing;
using placetest::js;

// Three jobs that differ in what the filters and the search look at. Only job 2 is ready, late and
// marked mine, job 3 alone names a technician, and job 1 alone has a phone number. Changing a
// field here changes the counts and matches the tests below expect.
const char* kJobs = R"({"data":[
  {"id":1,"no":"J-1","status":"working","car":"Kia Rio","phone":"07701234567"},
  {"id":2,"no":"J-2","status":"ready","car":"Camry","late":true,"mine":true},
  {"id":3,"no":"J-3","status":"waiting","car":"Sonata","name":"Ali","technician":"Omar"}]})";

// Construction signs the member in and sets the empty answers but shows nothing yet. A test puts
// its own routes between the constructor and show(), so that the shell's very first reads already
// get them.
struct Shell {
    placetest::Rig r;
    explicit Shell(std::vector<const char*> may, const char* type = "workshop", const char* role = "owner") {
        r.signIn(std::move(may), type, role);
        r.quietService();
    }
    void show() {
        r.show(std::make_shared<mer::PlaceShell>());
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    // Probes the five known keys in a fixed order. The result follows this list and not the order
    // on screen, so a comparison with it proves which tabs are present, not how they are arranged.
    QStringList tabs() {
        QStringList out;
        for (const char* id : {"place-home", "place-cases", "place-people", "place-jobs", "place-more"})
            if (t().exists(find::byKey(QStringLiteral("nav-") + QString::fromLatin1(id)))) out << QString::fromLatin1(id);
        return out;
    }
    // Takes the tab's id without its "nav-" prefix and waits for the page to settle, so the reads
    // the tab starts are answered before the test goes on. The tab must be among those shown to
    // this member.
    void open(const char* tab) {
        t().tap(find::byKey(QStringLiteral("nav-") + QString::fromLatin1(tab)));
        t().pumpAndSettle();
    }
};

TEST(PlaceShell, TabsAndTitleFollowTheRights) {
    {
        Shell s({"money", "jobs"});
        s.show();
        EXPECT_EQ(s.tabs(), QStringList({"place-home", "place-cases", "place-people", "place-jobs", "place-more"}));
        EXPECT_EQ(s.t().text(find::byKey("place-title")), "Karim Motors");
        // On the home tab the title is the place's name; on another tab it is that tab's own name.
        s.open("place-jobs");
        EXPECT_EQ(s.t().text(find::byKey("place-title")), placetest::en().gwJobs());
    }
    {
        // In a workshop "money" alone is enough for the cases tab, as the minute's reload test
        // below opens it. Here it is therefore the kind of place, not a lacking right, that leaves
        // cases out.
        Shell s({"money"}, "parts");
        s.show();
        EXPECT_EQ(s.tabs(), QStringList({"place-home", "place-people", "place-more"}));
    }
    {
        // Cases and people go together with "money"; home and more remain for each of the three
        // members.
        Shell s({"jobs"});
        s.show();
        EXPECT_EQ(s.tabs(), QStringList({"place-home", "place-jobs", "place-more"}));
    }
}

// The tab shown is counted once per change, however often the shell is
// rebuilt, and the desk names what it makes offline in the app's language.
TEST(PlaceShell, CountsTheTabShownOncePerChangeAndGivesTheDeskItsProvisionalWord) {
    // The rig is used directly because Shell takes no language, and the provisional word is
    // checked in French.
    placetest::Rig r("fr");
    r.signIn(std::vector<const char*>{"money", "jobs"});
    r.quietService();
    // With the meter off the counts below would stay 0 and say nothing about the shell.
    ASSERT_TRUE(r.h.app->usage().on());
    r.show(std::make_shared<mer::PlaceShell>());
    r.t.pumpAndSettle();
    // Sums a section over all days, so a count does not depend on which day the meter filed it
    // under. A section never counted gives 0.
    const auto counted = [&](const char* section) {
        qint64 n = 0;
        for (const auto& [day, sections] : r.h.app->usage().days())
            if (const auto it = sections.find(QString::fromLatin1(section)); it != sections.end()) n += it->second;
        return n;
    };
    EXPECT_EQ(r.h.app->desk().provisionalWord(), QStringLiteral("provisoire"));
    EXPECT_EQ(counted("desk.home"), 1);
    // Rebuilds with the controller count nothing more.
    r.h.run(r.h.app->refreshUser());
    r.t.pumpAndSettle();
    // Just over a minute, so the timed reload of the shown tab has its turn as well as the rebuild
    // from the refreshed user.
    r.t.pump(rt::seconds(61));
    r.t.pumpAndSettle();
    EXPECT_EQ(counted("desk.home"), 1);
    r.t.tap(find::byKey("nav-place-jobs"));
    r.t.pumpAndSettle();
    EXPECT_EQ(counted("desk.jobs"), 1);
    r.t.tap(find::byKey("nav-place-home"));
    r.t.pumpAndSettle();
    // Returning to a tab is a change too: home was counted at the first show and again now, which
    // makes 2.
    EXPECT_EQ(counted("desk.home"), 2);
}

TEST(PlaceShell, RightsTheServiceWithdrawsTakeTheirTabsAwayAndTheLastTabStaysShown) {
    Shell s({"money", "jobs"});
    s.show();
    // The more tab is the last of five, at index 4. With "money" gone three tabs are left and it
    // sits at index 2, so a selection kept as a bare index would point past the end.
    s.open("place-more");
    // Seen before the change, so that its absence at the end is known to come from the withdrawn
    // right.
    ASSERT_TRUE(s.t().exists(find::byKey("more-cash")));
    const rt::Json fewer = placetest::member({"jobs"});
    // The service's user and the answer to GET /me are changed together, so the two cannot
    // disagree about the rights when the controller refreshes.
    s.r.h.service.user = fewer;
    s.r.route("GET /me", mtest::FakeAnswer::json(200, rt::Json{{"user", fewer}}));
    s.r.h.run(s.r.h.app->refreshUser());
    s.t().pumpAndSettle();
    EXPECT_EQ(s.tabs(), QStringList({"place-home", "place-jobs", "place-more"}));
    EXPECT_EQ(s.t().text(find::byKey("place-title")), placetest::en().gwMoreTab());
    // The tile that needs no right is still there while the cash tile is gone: the open tab was
    // rebuilt with the new rights and not merely kept.
    EXPECT_TRUE(s.t().exists(find::byKey("more-mycar")));
    EXPECT_FALSE(s.t().exists(find::byKey("more-cash")));
}

TEST(PlaceShell, TheSwitchGoesBackToTheOwnersSide) {
    Shell s({"jobs"});
    // Workshop mode is switched on and asserted first; otherwise the final check would hold
    // without the tap doing anything.
    s.r.h.run(s.r.h.app->setShopMode(true));
    s.show();
    ASSERT_TRUE(s.r.h.app->shopMode());
    s.t().tap(find::byKey("place-switch"));
    s.t().pumpAndSettle();
    EXPECT_FALSE(s.r.h.app->shopMode());
}

TEST(PlaceShell, EveryMinuteTheHomeTabReloadsOnlyWhileItIsShownAndOnTop) {
    Shell s({"money"});
    s.show();
    const auto homes = [&] { return s.r.requests("GET /shop").size(); };
    // The number of reads during the first show is not fixed, only that there is at least one.
    // Later checks are therefore relative to this baseline.
    const std::size_t first = homes();
    ASSERT_GE(first, 1u);
    s.t().pump(mer::PlaceShell::kRefreshEvery);
    s.t().pumpAndSettle();
    EXPECT_EQ(homes(), first + 1);
    s.open("place-cases");  // the cases tab is not reloaded by the minute
    // Taken after the tab was opened, so the read that opening causes is not mistaken for a timed
    // one.
    const std::size_t cases = s.r.requests("GET /shop/cases").size();
    s.t().pump(mer::PlaceShell::kRefreshEvery);
    s.t().pumpAndSettle();
    // The home tab is no longer the shown one, so the second interval adds nothing to its count.
    EXPECT_EQ(homes(), first + 1);
    EXPECT_EQ(s.r.requests("GET /shop/cases").size(), cases);
}

// Once the desk has sent what it kept offline, the shown tab reads again at
// once instead of at the next minute's reload; a write sent online does not.
TEST(PlaceShell, TheShownTabReadsAgainOnceWhatWasKeptOfflineIsSent) {
    Shell s({"jobs", "money"});
    s.r.route("GET /shop/jobs", mtest::FakeAnswer::json(200, js(kJobs)));
    s.r.route("POST /shop/sell", mtest::FakeAnswer::json(200, js(R"({"id": 600, "no": "S-1", "kind": "sale"})")));
    s.show();
    s.open("place-jobs");
    const auto reads = [&] { return s.r.requests("GET /shop/jobs").size(); };
    // Sells through the desk's own calls instead of the screens, so no page that might reload the
    // list by itself takes part. Whether the sale is sent or kept depends only on the service's
    // offline flag at that moment.
    const auto sell = [&] {
        const mer::DeskJobsCalls calls(s.r.h.app->api(), s.r.h.app->desk(), s.r.h.app->authedRun());
        rt::Json body = {{"currency", "IQD"}, {"client_key", mer::deskKey().toStdString()}, {"name", "Ali"},
                         {"lines", rt::Json::array({{{"kind", "labor"}, {"name", "x"}, {"qty", "1"}, {"price", "10"}}})},
                         {"paid", ""}, {"account", "cash"}};
        s.r.h.run(calls.sell({}, std::move(body)));
        s.t().pumpAndSettle();
    };
    // The online sale is the counterexample: it reaches the service at once and leaves the number
    // of list reads unchanged.
    std::size_t before = reads();
    sell();
    EXPECT_EQ(s.r.requests("POST /shop/sell").size(), 1u);
    EXPECT_EQ(reads(), before);

    // While the service is offline the sale waits in the desk. The baseline is taken again once
    // the service is back, so only reads caused by the sync are counted.
    s.r.h.service.offline = true;
    sell();
    ASSERT_EQ(s.r.h.app->desk().waiting(), 1);
    s.r.h.service.offline = false;
    before = reads();
    s.t().pump(mer::PlaceShell::kSyncEvery);
    s.t().pumpAndSettle();
    // Two in all: the online sale and the kept one, sent a single time after the connection
    // returned.
    EXPECT_EQ(s.r.requests("POST /shop/sell").size(), 2u);
    EXPECT_EQ(s.r.h.app->desk().waiting(), 0);
    // Exactly one more, so sending what was kept triggers a read and does not repeat it.
    EXPECT_EQ(reads(), before + 1);
}

TEST(PlaceShell, AFigureOfTheHomeTabOpensTheJobsTabFiltered) {
    Shell s({"jobs"});
    // The figures come from the counts in this answer, not from the job list, which has its own
    // route. The two agree here: three jobs, one ready, one late.
    s.r.route("GET /shop", mtest::FakeAnswer::json(200, js(R"({"counts":{"inShop":3,"ready":1,"late":1},"today":[]})")));
    s.r.route("GET /shop/jobs", mtest::FakeAnswer::json(200, js(kJobs)));
    s.show();
    EXPECT_EQ(s.t().text(find::byKey("stat-value-late")), "1");
    s.t().tap(find::byKey("stat-ready"));
    s.t().pumpAndSettle();
    EXPECT_EQ(s.t().text(find::byKey("place-title")), placetest::en().gwJobs());
    // The filter must also show as the selected chip, not only narrow the list. Of the three jobs
    // just job 2 is ready, so job 1, which is being worked on, disappears.
    EXPECT_TRUE(s.t().widget<tk::ChoiceChip>(find::byKey("jobs-ready")).args.selected);
    EXPECT_TRUE(s.t().exists(find::byKey("job-2")));
    EXPECT_FALSE(s.t().exists(find::byKey("job-1")));
}

TEST(PlaceJobsTab, ChipsCountBeforeTheSearchAndATechniciansMineHoldsTheJobsNamingATechnician) {
    Shell s({"jobs"}, "workshop", "technician");
    s.r.route("GET /shop/jobs", mtest::FakeAnswer::json(200, js(kJobs)));
    s.show();
    s.open("place-jobs");
    auto& t = s.t();
    const auto label = [&](const char* key) { return t.widget<tk::ChoiceChip>(find::byKey(key)).args.label; };
    EXPECT_EQ(label("jobs-all"), "All 3");
    EXPECT_EQ(label("jobs-mine"), "Mine 2");  // job 2 is marked mine, job 3 names a technician
    EXPECT_EQ(label("jobs-late"), "Late 1");
    // The words are matched separately, without regard to case, and may lie in different fields:
    // "0770" is in job 1's phone and "rio" in its car "Kia Rio". Job 2 has neither.
    t.enterText(find::byKey("jobs-q"), QStringLiteral("0770 rio"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("job-1")));
    EXPECT_FALSE(t.exists(find::byKey("job-2")));
    // One job is listed, yet the chip still says 3, because the chips count before the search is
    // applied.
    EXPECT_EQ(label("jobs-all"), "All 3");
    // No job contains this word. A search without a result has its own message, apart from that of
    // a shop without jobs, and the button for a new job stays.
    t.enterText(find::byKey("jobs-q"), QStringLiteral("toyota"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("jobs-none")));
    EXPECT_TRUE(t.exists(find::byKey("jobs-new")));
}

TEST(PlaceJobsTab, AnEmptyShopShowsNoSearchAndNoChips) {
    // A workshop member without a single right still has the jobs tab. What the "jobs" right adds
    // on it is the button for a new job.
    Shell s({});
    s.show();
    s.open("place-jobs");
    EXPECT_TRUE(s.t().exists(find::byKey("jobs-empty")));
    EXPECT_FALSE(s.t().exists(find::byKey("jobs-q")));
    EXPECT_FALSE(s.t().exists(find::byKey("jobs-all")));
    EXPECT_FALSE(s.t().exists(find::byKey("jobs-new")));  // no "jobs" right
}

TEST(PlaceHomeTab, WhatItShowsFollowsTheRightsAndTheKindOfPlace) {
    {
        Shell s({"jobs"});
        s.show();
        EXPECT_TRUE(s.t().exists(find::byKey("place-no-work")));
        EXPECT_FALSE(s.t().exists(find::byKey("place-today")));
        EXPECT_TRUE(s.t().exists(find::byKey("place-new-job")));
        // The jobs tab reads its list as soon as the shell is shown, even though it has not been
        // opened. A member without "money" gets a work list on the home tab, which makes the
        // second read.
        EXPECT_EQ(s.r.requests("GET /shop/jobs").size(), 2u);  // the home tab's and the jobs tab's
        // The quiet home answer says "asks":0, and the claims themselves are fetched only when
        // that count calls for it.
        EXPECT_TRUE(s.r.requests("GET /shop/asks").empty());  // no claims counted
    }
    {
        // With "money" the home tab shows cases in place of the member's work, so its own read of
        // the jobs falls away and one remains.
        Shell s({"money", "jobs"});
        s.show();
        EXPECT_EQ(s.r.requests("GET /shop/jobs").size(), 1u);  // the jobs tab's only
        EXPECT_FALSE(s.t().exists(find::byKey("place-no-work")));
        EXPECT_TRUE(s.t().exists(find::byKey("place-no-cases")));
    }
    {
        Shell s({"money", "sell"}, "parts");
        s.show();
        EXPECT_FALSE(s.t().exists(find::byKey("stat-all")));
        EXPECT_FALSE(s.t().exists(find::byKey("place-no-work")));
        EXPECT_FALSE(s.t().exists(find::byKey("place-no-cases")));
        EXPECT_FALSE(s.t().exists(find::byKey("place-history")));
        EXPECT_TRUE(s.t().exists(find::byKey("place-sell")));
        // An empty "today" still gives a sum, written as a plain 0 without a currency.
        EXPECT_EQ(s.t().text(find::byKey("place-today-sum")), "0");
        EXPECT_TRUE(s.r.requests("GET /shop/jobs").empty());  // "money" never asks for jobs
    }
}

TEST(PlaceHomeTab, AClaimIsAnsweredAndARefusalShowsTheServicesWords) {
    Shell s({"money"});
    s.r.route("GET /shop", mtest::FakeAnswer::json(200, js(R"({"counts":{"asks":2},"today":[{"currency":"IQD","n":2,"total":150000},{"currency":"USD","n":1,"total":20}]})")));
    s.r.route("GET /shop/asks", mtest::FakeAnswer::json(200, js(R"({"data":[{"id":4,"card":"Card 12","name":"Sara","phone":"07701234567"},{"id":5,"card":"Card 9"}]})")));
    // The reply holds the claims that remain. GET /shop/asks keeps answering with both, so claim 4
    // stays away only because the list is taken from this reply.
    s.r.route("POST /shop/asks/4", mtest::FakeAnswer::json(200, js(R"({"data":[{"id":5,"card":"Card 9"}]})")));
    s.r.route("POST /shop/asks/5", mtest::FakeAnswer::json(403, js(R"({"error":{"code":"shop_says","message":"Only the owner may answer."}})")));
    s.show();
    auto& t = s.t();
    // Currencies are never added together; each has its own line. The direction marks around the
    // amounts are removed first, since they would make the comparison fail.
    EXPECT_EQ(placetest::plain(t.text(find::byKey("place-today-sum"))), "150,000 IQD\n20 USD");
    ASSERT_TRUE(t.exists(find::byKey("ask-4")));
    t.tap(find::byKey("ask-yes-4"));
    t.pumpAndSettle();
    EXPECT_EQ(placetest::bodyOf(s.r.requests("POST /shop/asks/4")[0]), js(R"({"yes":true})"));
    EXPECT_FALSE(t.exists(find::byKey("ask-4")));
    t.tap(find::byKey("ask-no-5"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), "Only the owner may answer.");
    // A refused claim stays listed, so it can be answered again.
    EXPECT_TRUE(t.exists(find::byKey("ask-5")));
}

TEST(PlaceCasesTab, TheChoiceAsksForOpenOrAllCases) {
    Shell s({"money"});
    // The same case is returned whatever is asked, so the choice can be told only from the query
    // of each request.
    s.r.route("GET /shop/cases", mtest::FakeAnswer::json(200, js(R"({"data":[{"id":8,"kind":"fault","title":"Engine light","status":"new","unread":true,"name":"Ali"}]})")));
    s.show();
    s.open("place-cases");
    auto& t = s.t();
    EXPECT_TRUE(t.exists(find::byKey("case-8")));
    t.tap(find::byKey("cases-show-1"));
    t.pumpAndSettle();
    t.tap(find::byKey("cases-show-0"));
    t.pumpAndSettle();
    const auto& asked = s.r.requests("GET /shop/cases");
    ASSERT_GE(asked.size(), 3u);
    // Read from the end, because the shell may have asked for cases before the tab was opened. The
    // last three are the opening, the choice of all and the return to open. Only the middle one
    // carries "show"; open cases are asked for by leaving it out.
    EXPECT_FALSE(placetest::hasShow(asked[asked.size() - 3]));
    EXPECT_EQ(QUrlQuery(asked[asked.size() - 2].url).queryItemValue("show"), "all");
    EXPECT_FALSE(placetest::hasShow(asked.back()));
}

TEST(PlaceMoreTab, TilesFollowTheRightsAndTheLastOneGoesBack) {
    Shell s({});
    // Needed for the last check: the tile back to the owner's side must have a mode to end.
    s.r.h.run(s.r.h.app->setShopMode(true));
    s.show();
    s.open("place-more");
    auto& t = s.t();
    for (const char* key : {"more-scan", "more-full", "more-record", "more-wiring", "more-circuits", "more-code", "more-settings", "more-mycar"})
        EXPECT_TRUE(t.exists(find::byKey(key))) << key;
    EXPECT_FALSE(t.exists(find::byKey("more-search")));
    EXPECT_FALSE(t.exists(find::byKey("more-cash")));
    t.tap(find::byKey("more-record"));
    t.pumpAndSettle();
    // The tile leads to a page above the shell, so going back is required before the next tile can
    // be tapped.
    EXPECT_EQ(t.routes().last(), "ObdScreen");
    t.back();
    t.pumpAndSettle();
    t.tap(find::byKey("more-mycar"));
    t.pumpAndSettle();
    EXPECT_FALSE(s.r.h.app->shopMode());
}

// The pages the more tab opens around a tab of the owner's shell (Settings,
// "Explain a code") follow a language switch at once, their titles too.
TEST(PlaceMoreTab, ThePagesItOpensTakeANewLanguageTitlesIncluded) {
    Shell s({});
    // With onboarding done and workshop mode on, the whole app opens at the workshop's shell. The
    // assertion below prints the routes if it landed elsewhere.
    s.r.h.run(s.r.h.app->completeOnboarding());
    s.r.h.run(s.r.h.app->setShopMode(true));
    auto& t = s.t();
    t.pumpBare(std::make_shared<mer::MervaneApp>(*s.r.h.app));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("nav-place-more"))) << t.routes().join(",").toStdString();
    s.open("place-more");
    for (const char* tile : {"more-settings", "more-code"}) {
        SCOPED_TRACE(tile);
        // The first round leaves the app in "ckb", so each tile starts again from English.
        s.r.h.run(s.r.h.app->setLocaleChoice(QStringLiteral("en")));
        t.pumpAndSettle();
        t.tap(find::byKey(tile));
        t.pumpAndSettle();
        // The expected title is looked up from the language code itself, independent of what the
        // app currently uses.
        const auto title = [&](const char* lang) {
            const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
            return QLatin1String(tile) == QLatin1String("more-code") ? l->codeTitle() : l->settingsTitle();
        };
        // The shell beneath may have a bar of its own, so the last text found in any bar is taken,
        // as that of the page on top.
        const auto shownTitle = [&] {
            return t.text(find::descendant(find::byType<tk::AppBar>(), find::byType<tk::Text>()).last());
        };
        EXPECT_EQ(shownTitle(), title("en"));
        for (const char* lang : {"ar", "ckb"}) {
            // The page stays open during the switch; it must change in place and not only when
            // opened anew.
            s.r.h.run(s.r.h.app->setLocaleChoice(QString::fromLatin1(lang)));
            t.pumpAndSettle();
            EXPECT_EQ(shownTitle(), title(lang)) << lang;
        }
        t.back();
        t.pumpAndSettle();
    }
    // The app's tree was built around the controller that s owns, so it is taken down while that
    // controller still exists.
    t.binding().teardown();
}

}  // namespace place_shell_cases
