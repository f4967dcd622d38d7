// The owner's home tab: what shows for a guest, a user without a car and a
// user with one; the main tiles and the tool catalogue with the remote
// switches; the tiles opening their pages; the recent tools; the alerts,
// reading and maintenance cards; the notifications prompt.
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/tool_catalogue.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/drive/drive_mode_screen.h"
#include "lib/ui/owner/home_panel.h"
#include "lib/ui/owner/home_tab.h"
#include "lib/ui/owner/reminders_screen.h"
#include "lib/ui/papers/documents_screen.h"
#include "lib/ui/owner/season_screen.h"
#include "lib/ui/owner/tools_grid.h"
#include "lib/ui/shell/home_shell.h"
#include "runtime/time.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/shell/shell_fixture.h"

using namespace tk::testing;

namespace shell_test {
namespace {

class HomeTabTest : public ShellTest {
public:
    void show(const char* lang = "en") {
        mount(tk::Scaffold({.body = mer::HomeTab()}), lang);
        // The tab fills in over its first frames, a frame's time apart: its
        // cards in three, then its tools' four groups, one every two frames
        // (each group's grid in two halves).
        t.pump();
        for (int i = 0; i < 11; ++i) t.pump(rt::milliseconds(16));
    }
    void storeEvents(const char* vehicleId, const rt::Json& events, const char* status = "ok") {
        const rt::Json feed = {{"events", events}, {"cursor", 0}, {"provider", {{"key", "obd_dongle"}, {"status", status}}}};
        h.storeText((std::string("events.") + vehicleId).c_str(), feed.dump().c_str());
    }
};

TEST_F(HomeTabTest, AGuestSeesTheGuestHomeAndASignedInUserWithoutACarTheAddCarView) {
    start();
    show();
    EXPECT_TRUE(t.exists(find::byKey("guest-cta")));
    EXPECT_FALSE(t.exists(find::byKey("home-add-vehicle")));
}

TEST_F(HomeTabTest, WithoutACarTheWorkshopStripStandsAboveTheAddCarView) {
    signIn(/*runsWorkshop=*/true);
    start();
    show();
    EXPECT_TRUE(t.exists(find::byKey("to-shop")));
    EXPECT_TRUE(t.exists(find::text("Hadi Garage")));
    EXPECT_TRUE(t.exists(find::byKey("home-add-vehicle")));
    EXPECT_TRUE(t.exists(find::byKey("home-join")));
    EXPECT_FALSE(t.exists(find::byKey("guest-cta")));
}

TEST_F(HomeTabTest, WithACarTheHeroMainTilesAndEveryGroupShow) {
    signIn();
    rt::Json c = car("v1", "Toyota", "Camry");
    c["odometerKm"] = 10000;
    storeCars(rt::Json::array({c}));
    start();
    show();
    EXPECT_TRUE(t.exists(find::byKey("home-variant-line")));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("hero-odometer")), QStringLiteral("10,000 km"));
    // The store is closed: the fifth main tile is the papers.
    for (const char* key : {"tool-main-shift", "tool-main-parking", "tool-main-monitor", "tool-main-diagnosis", "tool-main-documents",
                            "tool-main-expenses", "tools-0", "tools-1", "tools-2", "tools-3", "tool-records", "tool-year"})
        EXPECT_TRUE(t.exists(find::byKey(QString::fromLatin1(key)))) << key;
    EXPECT_FALSE(t.exists(find::byKey("tool-main-shop")));
    EXPECT_FALSE(t.exists(find::byKey("generate-test-alert")));
    // A petrol-or-unknown car without a battery view: no battery tile.
    EXPECT_FALSE(t.exists(find::byKey("tool-battery")));
}

// The season check's log line takes the category as a sentence has it, not
// the category's title-case label.
TEST_F(HomeTabTest, TheSeasonCheckSaysTheCategoryInItsSentence) {
    start();
    for (const char* lang : {"en", "fr"}) {
        mount(tk::Scaffold({.body = std::make_shared<mer::SeasonScreen>()}), lang);
        t.pump();
        const auto l = mer::lookupAppLocalizations(QStringView(QString::fromLatin1(lang)));
        EXPECT_EQ(t.text(find::byKey("season-log-tires")), l->seasonNever(mer::categoryInText(*l, QStringLiteral("tires")))) << lang;
        EXPECT_FALSE(t.text(find::byKey("season-log-tires")).contains(mer::categoryLabel(*l, QStringLiteral("tires")))) << lang;
    }
}

// The open store with these kept orders (number and status kind).
void keepOrders(mtest::AppHarness& h, std::vector<std::pair<const char*, const char*>> orders) {
    h.storeText("shop.json", R"({"open": true})");
    rt::Json kept = rt::Json::array();
    for (const auto& [number, kind] : orders)
        kept.push_back({{"number", number}, {"status", {{"id", 1}, {"names", {{"en", "Received"}}}, {"kind", kind}}}, {"total", 1000}});
    h.storeText("shop.orders", kept.dump().c_str());
}

TEST_F(HomeTabTest, TheStoreCardStaysAwayWithoutAnOpenOrder) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    keepOrders(h, {{"MV100001", "done"}});
    start();
    show();
    EXPECT_TRUE(t.exists(find::byKey("home-variant-line").includingOffstage()));
    EXPECT_FALSE(t.exists(find::byKey("home-shop").includingOffstage()));
}

TEST_F(HomeTabTest, TheStoreCardShowsTheOpenOrder) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    keepOrders(h, {{"MV100001", "done"}, {"MV100002", "open"}});
    start();
    show();
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("home-shop"), find::textContaining(QStringLiteral("MV100002"))).includingOffstage()));
}

TEST_F(HomeTabTest, TheRemoteOffSetHidesTheMainTileAndTheCatalogueTileOfAFeature) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    control.off = {QStringLiteral("work"), QStringLiteral("obd")};
    start();
    show();
    for (const char* key : {"tool-main-shift", "tool-work", "tool-main-diagnosis", "tool-obd"})
        EXPECT_FALSE(t.exists(find::byKey(QString::fromLatin1(key)))) << key;
    EXPECT_TRUE(t.exists(find::byKey("tool-main-parking")));
}

// What is typed into the search entry is where the tools page's search
// starts; a tap alone opens the page with an empty search.
TEST_F(HomeTabTest, TypingIntoTheSearchEntryOpensTheToolsPageWithWhatWasTyped) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    start();
    show();
    t.enterText(find::byKey("tools-search-field"), QStringLiteral("o"));
    t.pumpAndSettle();
    ASSERT_EQ(t.routes().last(), QStringLiteral("ToolsSearchScreen"));
    EXPECT_EQ(t.controller(find::byKey("tools-query"))->text(), QStringLiteral("o"));
    t.enterText(find::byKey("tools-query"), QStringLiteral("oil"));
    t.pump();
    EXPECT_EQ(t.controller(find::byKey("tools-query"))->text(), QStringLiteral("oil"));
    t.back();
    t.pumpAndSettle();
    EXPECT_EQ(t.controller(find::byKey("tools-search-field"))->text(), QString()) << "the entry is empty again";
    t.tap(find::byKey("tools-search"));
    t.pumpAndSettle();
    ASSERT_EQ(t.routes().last(), QStringLiteral("ToolsSearchScreen"));
    EXPECT_EQ(t.controller(find::byKey("tools-query"))->text(), QString());
}

TEST_F(HomeTabTest, TilesOpenTheirPagesAndCatalogueTilesAreRememberedAsRecent) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    h.storeText("tools.recent", R"(["trips","fines","obd"])");
    start();
    show();
    struct Case {
        const char* tile;
        const char* page;
    };
    const Case cases[] = {{"tool-records", "RecordsScreen"},    {"tool-expenses", "ExpensesScreen"}, {"tool-tank", "TankScreen"},
                          {"tool-year", "YearPlanScreen"},      {"tool-main-expenses", "ExpensesScreen"},
                          {"tool-fines", "FinesScreen"}};
    for (const Case& c : cases) {
        t.tap(find::byKey(QString::fromLatin1(c.tile)));
        t.pumpAndSettle();
        EXPECT_EQ(t.routes().last(), QString::fromLatin1(c.page)) << c.tile;
        t.back();
        t.pumpAndSettle();
    }
    // The main tiles are not recorded; the catalogue tiles are, newest first.
    EXPECT_EQ(h.kv.getJson(QStringLiteral("tools.recent")),
              rt::Json::array({"fines", "year", "tank", "expenses", "records", "trips"}));
}

// Every tile of the catalogue has its page; the import tile opens the
// import of a service report.
TEST(ToolTiles, EveryCatalogueTileOpensAPage) {
    for (const mer::ToolSpec& tool : mer::toolCatalogue()) EXPECT_TRUE(mer::toolPage(QString::fromLatin1(tool.id)).has_value()) << tool.id;
    EXPECT_FALSE(mer::toolPage(QStringLiteral("walkie")).has_value());
    const std::optional<mer::AnyPage> import = mer::toolPage(QStringLiteral("import"));
    ASSERT_TRUE(import && import->holds<mer::ImportPage>());
    EXPECT_FALSE(import->get<mer::ImportPage>()->invoice);
}

TEST_F(HomeTabTest, TheAlertsCardShowsSixOfSevenAlertsAndTheWhySheetTheTwelveNewestEvents) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    rt::Json events = rt::Json::array();
    for (int i = 1; i <= 7; ++i)
        events.push_back({{"id", "a" + std::to_string(i)}, {"seq", i}, {"type", "alert"}, {"origin", "device"},
                          {"receivedAt", "2026-03-0" + std::to_string(i) + "T10:00:00Z"}});
    for (int i = 1; i <= 8; ++i)
        events.push_back({{"id", "r" + std::to_string(i)}, {"seq", 10 + i}, {"type", "reading"}, {"origin", "device"},
                          {"readings", {{"odometerKm", 1000 + i}, {"parked", "true"}}},
                          {"receivedAt", "2026-03-1" + std::to_string(i) + "T10:00:00Z"}});
    storeEvents("v1", events);
    start();
    show();
    const Finder card = find::byKey("card-alerts");
    EXPECT_EQ(t.text(find::descendant(card, find::byKey("alerts-count"))), QStringLiteral("7 alerts"));
    int rows = 0;
    for (int i = 1; i <= 7; ++i) rows += t.count(find::descendant(card, find::byKey(QStringLiteral("event-a%1").arg(i))));
    EXPECT_EQ(rows, 6);
    // An alert without an explanation title and without raw text is "Alert".
    EXPECT_TRUE(t.exists(find::descendant(card, find::text("Alert"))));

    // The reading card: the last reading's odometer, no state row for a
    // "parked" that is text.
    const Finder reading = find::byKey("card-reading");
    EXPECT_TRUE(t.exists(find::descendant(reading, find::text("1,008 km"))));
    EXPECT_FALSE(t.exists(find::descendant(reading, find::text("Parked"))));

    t.tap(card);
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("WhySheet"));
    int listed = 0;
    for (int i = 1; i <= 7; ++i) listed += t.count(find::byKey(QStringLiteral("event-a%1").arg(i)));
    for (int i = 1; i <= 8; ++i) listed += t.count(find::byKey(QStringLiteral("event-r%1").arg(i)));
    // Six rows in the card, twelve in the sheet.
    EXPECT_EQ(listed, 6 + 12);
}

TEST_F(HomeTabTest, NoAlertsWordingFollowsTheLinkState) {
    struct Case {
        const char* status;
        const char* text;
    };
    const Case cases[] = {{"ok", "The source is working and has sent no alerts."}, {"offline", "No active alerts"}};
    for (const Case& c : cases) {
        WidgetTester tt;
        mtest::AppHarness hh(tt.clock());
        hh.run(hh.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        hh.storeText("auth.user", R"({"id":"u1","isGuest":false})");
        hh.storeText("garage.vehicles", rt::Json::array({car("v1", "Toyota", "Camry")}).dump().c_str());
        const rt::Json feed = {{"events", rt::Json::array()}, {"cursor", 0},
                               {"provider", {{"key", "obd_dongle"}, {"status", c.status}, {"lastContactAt", "2026-03-01T10:00:00Z"}}}};
        hh.storeText("events.v1", feed.dump().c_str());
        hh.start();
        hh.app->markOnline(true);
        tt.pumpBare(hh.wrap(tk::App({.home = tk::Scaffold({.body = mer::HomeTab()}), .localizationsDelegates = {mer::appLocalizationsDelegate()}})));
        tt.pump();
        for (int i = 0; i < 3; ++i) tt.pump(rt::milliseconds(16));  // the cards come in the tab's next three frames
        EXPECT_EQ(tt.text(find::byKey("alerts-none")), QString::fromUtf8(c.text)) << c.status;
    }
}

TEST_F(HomeTabTest, EveryToolsTileIsBuiltOnceTheTabHasFilledIn) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    start();
    mount(tk::Scaffold({.body = mer::HomeTab()}), "en");
    t.pump();
    const Finder tile = find::byWidget([](const tk::Widget& w) { return w.key().value().startsWith(u"tool-"); }, QStringLiteral("a tool tile"));
    const auto tiles = [&](int group) { return t.count(find::descendant(find::byKey(QStringLiteral("tools-%1").arg(group)), tile)); };
    // Frame by frame: each group comes in with part of its tiles, and has
    // them all by the frame after.
    std::map<int, std::vector<int>> seen;
    for (int frame = 0; frame < 11; ++frame) {
        t.pump(rt::milliseconds(16));
        for (int g = 0; g < 4; ++g)
            if (t.exists(find::byKey(QStringLiteral("tools-%1").arg(g)))) seen[g].push_back(tiles(g));
    }
    std::vector<int> filled;
    for (int g = 0; g < 4; ++g) filled.push_back(tiles(g));
    // Nothing is left to come: every tile is in the tree, where the keyboard reaches it.
    t.pumpAndSettle();
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        ASSERT_GE(seen[g].size(), 2u);
        EXPECT_EQ(tiles(g), filled[std::size_t(g)]);
        EXPECT_GT(filled[std::size_t(g)], 1);
        EXPECT_LT(seen[g].front(), filled[std::size_t(g)]) << "the group comes in whole in one frame";
        EXPECT_EQ(seen[g][1], filled[std::size_t(g)]) << "the group is still not whole a frame later";
    }
    EXPECT_TRUE(t.exists(find::byKey("tool-year")));
}

// This desktop build shows no notices: nothing invites the user to turn them
// on, neither the home's card, nor the sheet at a later start, nor the
// papers page.
// The spend chart names each month by its number, in every language: never
// by the first letters of its name, which several months share.
TEST_F(HomeTabTest, TheSpendChartNamesTheMonthsByTheirNumbers) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    rt::Json spent = rt::Json::array();
    const rt::LocalDate today = rt::localDate(t.clock().now());
    for (int i = 0; i < 6; ++i) {
        mer::Expense e;
        e.id = QStringLiteral("s%1").arg(i);
        e.vehicleId = QStringLiteral("v1");
        e.spentOn = rt::dayText(rt::addMonths(today, -i));
        e.category = QStringLiteral("wash");
        e.currency = QStringLiteral("IQD");
        e.amount = mer::Num(qint64(1000 * (i + 1)));
        spent.push_back(e.toLocalJson());
    }
    h.storeText("expenses.v1", rt::Json{{"entries", spent}}.dump().c_str());
    start();
    h.run(h.app->carlog().whenAllLoaded(QStringLiteral("v1")));
    for (const char* lang : {"fr", "ar", "en"}) {
        SCOPED_TRACE(lang);
        mount(mer::SpendCard(), lang);
        t.pumpAndSettle();
        QStringList expected;
        for (int i = 5; i >= 0; --i) expected << QString::number(rt::addMonths(today, -i).month);
        EXPECT_EQ(t.widget<mer::AreaChart>(find::byType<mer::AreaChart>()).args.labels, expected);
    }
}

TEST_F(HomeTabTest, ThisBuildInvitesToNoNoticesItNeverShows) {
    services.scheduler = nullptr;  // the desktop's own
    offerMade();
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    h.storeText("documents.v1", R"({"entries": [{"id": "d1", "vehicleId": "v1", "kind": "insurance", "expiresOn": "2027-01-20"}]})");
    start();
    show();
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("hero-odometer-unknown")));
    EXPECT_FALSE(t.exists(find::byKey("push-prompt").includingOffstage()));
    // A later start, as the shell opens it.
    mount(tk::SizedBox::shrink());
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("push-nudge")));
    EXPECT_FALSE(t.exists(find::byKey("push-nudge-blocked")));
    mount(std::make_shared<mer::DocumentsScreen>());
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("doc-intro")));
    EXPECT_FALSE(t.exists(find::byKey("doc-remind-prompt")));
}

// Scrolled as far as it goes, the papers page leaves its last paper clear of
// the floating "Add a paper" button, in either reading direction and whatever
// the window's height.
TEST_F(HomeTabTest, TheLastPaperClearsTheFloatingButton) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    rt::Json papers = rt::Json::array();
    for (int i = 0; i < 3; ++i)
        papers.push_back({{"id", "d" + std::to_string(i)}, {"vehicleId", "v1"}, {"kind", "other"}, {"title", "Paper " + std::to_string(i)},
                          {"expiresOn", "2027-0" + std::to_string(1 + i) + "-10"}});
    h.storeText("documents.v1", rt::Json{{"entries", papers}}.dump().c_str());
    start();
    h.run(h.app->carlog().whenAllLoaded(QStringLiteral("v1")));
    for (const char* lang : {"en", "ar"})
        for (int height = 560; height <= 720; height += 12) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(lang)).arg(height).toStdString());
            auto shared = std::make_shared<const mer::ShellServices>(services);
            mtest::offscreen::Page page(h.wrap(mer::ShellScope({.data = shared,
                                                                .child = tk::App({.home = std::make_shared<mer::DocumentsScreen>(),
                                                                                  .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                                  .localizationsDelegates = {mer::appLocalizationsDelegate()}})})),
                                        {900, height}, t.clock());
            mtest::offscreen::expectRowClearsButton(page, QStringLiteral("doc-d2"), QStringLiteral("doc-add"));
        }
}

TEST_F(HomeTabTest, NotNowHidesTheNotificationsPromptForGood) {
    services.phoneNotices = true;  // a platform that shows them
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    start();
    show();
    ASSERT_TRUE(t.exists(find::byKey("push-prompt")));
    t.tap(find::byKey("push-prompt-no"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("push-prompt")));
    EXPECT_EQ(stored("push.prompt.answered"), QStringLiteral("1"));
    EXPECT_EQ(scheduler->permissionRequests, 0);
}

TEST_F(HomeTabTest, RemindersTurnedOnFromThePromptStayAllowedAfterARestart) {
    // The desktop's own scheduler, kept in the controller's store, on a
    // platform that shows notices.
    services.scheduler = nullptr;
    services.phoneNotices = true;
    offerMade();
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    start();
    show();
    t.tap(find::byKey("push-prompt-yes"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("push-prompt")));
    EXPECT_EQ(stored("prefs.phoneReminders"), QStringLiteral("1"));

    // A new controller over the same store: neither the prompt nor the
    // nudge (in either form) shows.
    mount(tk::SizedBox::shrink());
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("push-prompt")));
    EXPECT_FALSE(t.exists(find::byKey("push-nudge")));
    EXPECT_FALSE(t.exists(find::byKey("push-nudge-blocked")));
}

// The fills the owner logs move the car's odometer on every screen: the hero,
// the range and service gauges, the reminders page and the drive mode read
// one odometer, the highest of the car's record, its log and its readings.
TEST_F(HomeTabTest, EveryScreenReadsTheOneOdometerOfTheCar) {
    signIn();
    rt::Json c = car("v1", "Toyota", "Camry");
    c["odometerKm"] = 61250;
    c["odometerUpdatedAt"] = "2026-12-20T12:00:00Z";
    storeCars(rt::Json::array({c}));
    rt::Json fills = rt::Json::array();
    const auto fill = [&](const char* id, const char* day, qint64 km) {
        mer::Expense e;
        e.id = QString::fromLatin1(id);
        e.vehicleId = QStringLiteral("v1");
        e.spentOn = QString::fromLatin1(day);
        e.category = QStringLiteral("fuel");
        e.currency = QStringLiteral("IQD");
        e.amount = mer::Num(qint64(40000));
        e.liters = mer::Num(qint64(40));
        e.fullTank = true;
        e.odometerKm = km;
        fills.push_back(e.toLocalJson());
    };
    fill("f1", "2026-11-20", 60500);
    fill("f2", "2026-12-10", 61000);
    fill("f3", "2026-12-30", 61500);  // after the car's own 61,250
    h.storeText("expenses.v1", rt::Json{{"entries", fills}}.dump().c_str());
    // The service counted its reminders from 61,250 km, and still does.
    const rt::Json reminders = rt::parseJson(R"({
        "data": [{"id": "plan-oil", "key": "oil", "title": "Oil change", "state": "due_soon", "dueKm": 62000, "remainingKm": 750}],
        "odometer": {"km": 61250, "updatedAt": "2026-12-20T12:00:00Z"}, "plan": {"name": "maintenance"}})");
    rt::Json kept = reminders;
    kept["_language"] = "en";
    h.run(h.kv.setJson(QStringLiteral("view.reminders.v1"), kept));
    h.service.routes[QStringLiteral("GET /vehicles/v1/reminders")] = [reminders](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, reminders);
    };
    start();
    show();
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("hero-odometer")), QStringLiteral("61,500 km"));
    // A full tank at 61,500 km, 8 l/100 km: 500 km of range, and 500 km to the oil change.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("gauge-energy"), find::text(QStringLiteral("500")))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("gauge-service"), find::text(QStringLiteral("500")))));

    mount(std::make_shared<mer::RemindersScreen>());
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("reminder-odometer"), find::textContaining(QStringLiteral("Known odometer: 61,500 km")))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("reminder-plan-oil"), find::text(QStringLiteral("500 km to go")))));

    mount(std::make_shared<mer::DriveModeScreen>());
    t.pump();
    EXPECT_EQ(t.text(find::byKey("drive-km")), mer::ltrIsolate(QStringLiteral("61,500")) + QStringLiteral(" km"));
}

TEST_F(HomeTabTest, TheMaintenanceCardOffersTheFormWithoutARecord) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    start();
    show();
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("card-maintenance"), find::byKey("home-add-maintenance"))));
    EXPECT_FALSE(t.exists(find::byKey("home-last-service")));
}

}  // namespace
}  // namespace shell_test

namespace shell_test {
namespace {

// The words the service gives follow the language the program asks in, at
// once: a reminder fetched in English is not shown in Arabic, and switching
// to Arabic fetches the Arabic words without waiting for the next sync.
TEST_F(HomeTabTest, TheServicesWordsFollowALanguageSwitchAtOnce) {
    h.withFeatures = true;
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    h.service.routes[QStringLiteral("GET /vehicles/v1/reminders")] = [](const rt::HttpRequest& r) {
        QByteArray language;
        for (const auto& [name, value] : r.headers)
            if (name.compare("Accept-Language", Qt::CaseInsensitive) == 0) language = value;
        const char* title = language.startsWith("ar") ? "التأمين" : language.startsWith("ckb") ? "بیمە" : "Insurance";
        return mtest::FakeAnswer::json(200, {{"data", rt::Json::array({{{"id", "b"}, {"title", title}, {"state", "upcoming"}, {"remainingDays", 40}}})}});
    };
    start();
    h.run(h.app->setLocaleChoice(QStringLiteral("en")));
    h.run(h.features->owner().refreshReminders(QStringLiteral("v1")));
    show();
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Insurance"))));
    for (const char* lang : {"ar", "ckb", "en"}) {
        SCOPED_TRACE(lang);
        h.run(h.app->setLocaleChoice(QString::fromLatin1(lang)));
        t.pumpAndSettle();
        const QString want = QString::fromUtf8(lang == std::string_view("ar") ? "التأمين" : lang == std::string_view("ckb") ? "بیمە" : "Insurance");
        EXPECT_TRUE(t.exists(find::text(want)));
        for (const char* other : {"التأمين", "بیمە", "Insurance"})
            if (QString::fromUtf8(other) != want) EXPECT_FALSE(t.exists(find::text(QString::fromUtf8(other)))) << other;
    }
}

}  // namespace
}  // namespace shell_test
