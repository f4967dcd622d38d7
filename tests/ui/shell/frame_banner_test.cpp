// The guest home, the desktop frame with its side menu and find shortcut,
// and the banner strip and card.
#include "lib/core/directory/directory_repo.h"
#include "lib/ui/shell/banners.h"
#include "lib/ui/shell/desk_frame.h"
#include "lib/ui/shell/guest_home.h"
#include "lib/ui/shell/mer_icons.h"
#include "lib/ui/kit/controls.h"
#include "tests/support/lagging_kv_store.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/shell/shell_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester_ext.h"

using namespace tk::testing;

namespace shell_test {
namespace {

// ---- guest home ----

using GuestHomeTest = ShellTest;

TEST_F(GuestHomeTest, SampleFiguresToolsAndLockedFeatures) {
    start();
    // The switch-off goes in after start() and before mount(), so the first build of the home
    // already leaves the tool out.
    control.off.insert(QStringLiteral("emergency"));
    mount(tk::Scaffold({.body = mer::GuestHome()}), "ar");
    // A pump without a duration draws one frame and moves no time on, which is why the odometer
    // still reads 0 below. Settling here would run the count to its end and lose that check.
    t.pump();
    // Counting up from 0 while the car fades in.
    const auto ar = mer::lookupAppLocalizations(QStringView(u"ar"));
    // In the same unit as the gauges beside it.
    EXPECT_EQ(t.text(find::byKey("guest-odometer")), mer::fmtNumberIn(QStringLiteral("ar"), qint64(0)) + u' ' + ar->kmShort());
    // One second of test time has to carry the count all the way: the text below is exact, so a
    // slower animation would show a figure short of 64,300.
    t.pump(rt::milliseconds(1000));
    EXPECT_EQ(t.text(find::byKey("guest-odometer")), QStringLiteral("64,300 ") + ar->kmShort());
    // The cost keeps its left-to-right order inside right-to-left text.
    EXPECT_TRUE(t.exists(find::textContaining(QStringLiteral("\u206695,000 IQD\u2069"))));
    EXPECT_TRUE(t.exists(find::text(mer::fmtNumberIn(QStringLiteral("ar"), qint64(1200)))));

    // The switched-off tool is left out; the others keep their order.
    for (const char* tool : {"tool-symptoms", "tool-lights", "tool-faults", "tool-buyer", "tool-contract", "tool-training", "tool-ideas"})
        EXPECT_TRUE(t.exists(find::byKey(tool).includingOffstage())) << tool;
    // Looking offstage as well gives the absence its meaning: a tool that was built but lies out
    // of view would still be found and fail this.
    EXPECT_FALSE(t.exists(find::byKey("tool-emergency").includingOffstage()));
    for (const char* card : {"guest-stats", "guest-service", "guest-papers", "guest-screen", "guest-family"})
        EXPECT_TRUE(t.exists(find::byKey(card).includingOffstage())) << card;
    // Five locked labels for the five cards just listed, so a card that loses its lock, or a lock
    // on something else, changes the count.
    EXPECT_EQ(t.count(find::bySemanticsLabel(ar->guestLocked()).includingOffstage()), 5);
}

TEST_F(GuestHomeTest, TheStoreCardStandsThereWhileTheStoreIsOpen) {
    // Stored before start(), so the open store is already on the device when the app comes up. The
    // next test leaves this out and gets no card.
    h.storeText("shop.json", R"({"open": true})");
    start();
    mount(tk::Scaffold({.body = mer::GuestHome()}));
    t.pump();
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("home-shop"), find::text(mer::lookupAppLocalizations(u"en")->stTitle())).includingOffstage()));
}

TEST_F(GuestHomeTest, AClosedStoreHasNoCard) {
    start();
    mount(tk::Scaffold({.body = mer::GuestHome()}));
    t.pump();
    // The sign-up button proves that the home was really built; on an empty page the missing store
    // card below would mean nothing.
    EXPECT_TRUE(t.exists(find::byKey("guest-cta").includingOffstage()));
    EXPECT_FALSE(t.exists(find::byKey("home-shop").includingOffstage()));
}

TEST_F(GuestHomeTest, WithAnimationsOffTheSampleShowsTheWholeFigureAtOnce) {
    // Made before the mount and kept to the end of the test, so the count-up is already under it
    // when it is first built. The single pump that reads 0 in the first test must then read
    // 64,300.
    const tk::testing::ReducedMotion still;  // every animation at its end
    start();
    mount(tk::Scaffold({.body = mer::GuestHome()}));
    t.pump();
    EXPECT_EQ(t.text(find::byKey("guest-odometer")), QStringLiteral("64,300 km"));
}

TEST_F(GuestHomeTest, AccountEntriesOpenTheAccountStepAndAGuestGetsNoPicker) {
    start();
    mount(tk::Scaffold({.body = mer::GuestHome()}));
    t.pump();
    for (const char* key : {"guest-cta", "guest-login", "guest-stats"}) {
        t.tap(find::byKey(key));
        t.pumpAndSettle();
        // The account step opens the account page; leaving it opens nothing more.
        EXPECT_EQ(t.routes().last(), QStringLiteral("AccountScreen")) << key;
        t.back();
        t.pumpAndSettle();
        // One route means that only the home is left. Backing out of the account page has to end
        // the whole action; a picker opened afterwards would make this 2, and the next key would
        // be tapped on the wrong page.
        EXPECT_EQ(t.routes().size(), 1) << key;
    }
    // A tool needs no account: the second route is the tool's own page on top of the home.
    t.tap(find::byKey("tool-lights"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 2);
}

// ---- desktop frame ----

std::vector<mer::MerNavItem> items() {
    // The id serves as the label too, and the tests reach an item by "nav-" and its id. The place
    // in the list is the index the frame works with: jobs 0, till 1, stock 2.
    std::vector<mer::MerNavItem> out;
    for (const char* id : {"jobs", "till", "stock"})
        out.push_back({QString::fromLatin1(id), QString::fromLatin1(id), mer::merIcon(mer::glyph::home), mer::merIconFill(mer::glyph::home)});
    return out;
}

// Plays the page that owns the frame. The selected index lives in its state, goes down to the
// frame on each build and comes back through onTap, so a test can see whether the choice outlives
// a change of layout. The counter is borrowed from the test and has to stay valid for as long as
// the shortcut can fire.
class FrameHost : public tk::StatefulWidget {
public:
    int* searches = nullptr;
    bool withSearch = true;
    std::unique_ptr<tk::StateBase> createState() const override;
};
class FrameHostState : public tk::State<FrameHost> {
public:
    // Starts at "till" and not at the first item, so a frame that fell back to index 0 would be
    // noticed.
    int index = 1;
    tk::WidgetPtr build(tk::BuildContext&) override {
        // Copied to a local so that the search callback holds the counter's pointer by value and
        // does not reach through this state object.
        int* count = widget().searches;
        // The menu and the body text both follow the one index field, so they can only disagree if
        // the frame ignores what it is given. An empty search callback stands for a page that has
        // no search.
        return mer::DeskFrame({.appBar = tk::AppBar({.title = tk::Text("Desk")}),
                               .body = tk::Text(QStringLiteral("body %1").arg(index), {.key = "frame-body"}),
                               .index = index,
                               .onTap = [this](int i) { setState([&] { index = i; }); },
                               .items = items(),
                               .search = widget().withSearch ? tk::VoidCallback([count] { ++*count; }) : tk::VoidCallback()});
    }
};
// Defined down here because it makes a FrameHostState, which must be a complete type by then,
// while that class in turn needs FrameHost before it.
std::unique_ptr<tk::StateBase> FrameHost::createState() const { return std::make_unique<FrameHostState>(); }

TEST(DeskFrameTest, TheWidthChoosesBarNarrowOrWideMenuAndTheIndexSurvivesAResize) {
    WidgetTester t({.delegates = {mer::appLocalizationsDelegate()}});
    int searches = 0;
    FrameHost host;
    host.searches = &searches;
    // The width is set before the first pump, so the tree starts in the bar layout and each later
    // width arrives as a resize of a mounted frame.
    t.options().media.width = 839;
    t.pumpWidget(host);
    struct Case {
        double width;
        bool bar;
        std::optional<double> menuWidth;
    };
    QString selectedKey = QStringLiteral("nav-till");
    // The widths sit on both sides of each switch: 839 and 840 for bar or menu, 1179 and 1180 for
    // narrow or wide. The last case returns to 839, so the way back from the menu to the bar is
    // covered too.
    for (const Case c : {Case{839, true, {}}, Case{840, false, 96}, Case{1179, false, 96}, Case{1180, false, 232}, Case{839, true, {}}}) {
        // Only the width changes; the other window values are copied from the options. The window
        // is set on the running binding without a new mount, since a fresh host would start again
        // at index 1 and hide a lost selection.
        auto media = t.options().media;
        media.width = c.width;
        t.binding().setWindow(media);
        t.pump();
        EXPECT_EQ(t.exists(find::byType<mer::MerNavBar>()), c.bar) << c.width;
        EXPECT_EQ(t.exists(find::byType<mer::DeskSideMenu>()), c.menuWidth.has_value()) << c.width;
        if (c.menuWidth) {
            // The expected width only picks the flag here: 96 asks for the narrow form and 232 for
            // the wide one.
            EXPECT_EQ(t.widget<mer::DeskSideMenu>(find::byType<mer::DeskSideMenu>()).args.wide, *c.menuWidth == 232) << c.width;
        }
        // The caller's index stays across the switches: "till", then "stock" once tapped at 840.
        EXPECT_EQ(t.selected(find::byKey(selectedKey)), true) << c.width;
        EXPECT_EQ(t.text(find::byKey("frame-body")), QStringLiteral("body %1").arg(selectedKey == u"nav-till" ? 1 : 2)) << c.width;
        // Tapping once, halfway through, moves the host from index 1 to 2. The three widths that
        // follow, 1179, 1180 and 839, must then all show "stock" as selected and "body 2".
        if (c.width == 840) {
            t.tap(find::byKey("nav-stock"));
            t.pump();
            selectedKey = QStringLiteral("nav-stock");
            EXPECT_EQ(t.selected(find::byKey("nav-stock")), true);
        }
    }
}

TEST(DeskFrameTest, CtrlFAndCmdFCallTheSearchOnlyWhenThereIsOne) {
    for (const bool withSearch : {true, false}) {
        WidgetTester t({.delegates = {mer::appLocalizationsDelegate()}});
        int searches = 0;
        FrameHost host;
        host.searches = &searches;
        host.withSearch = withSearch;
        t.options().media.width = 1200;
        t.pumpWidget(host);
        // Both modifiers are sent outright, so both shortcuts must be bound whatever platform the
        // test runs on. Each press counts once: two with Control and one with Meta make 3.
        t.sendKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F));
        t.sendKey(QKeyCombination(Qt::MetaModifier, Qt::Key_F));
        t.sendKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F));  // held: the repeat counts too
        t.pump();
        // Without a search the same three presses must pass without calling the empty callback.
        EXPECT_EQ(searches, withSearch ? 3 : 0);
    }
}

TEST(DeskFrameTest, InRightToLeftTheMenuStandsOnTheRight) {
    // The locale is the only thing here that asks for right-to-left; no direction is passed to the
    // host or the frame.
    WidgetTester t({.locale = {QStringLiteral("ar")}, .delegates = {mer::appLocalizationsDelegate()}});
    int searches = 0;
    FrameHost host;
    host.searches = &searches;
    t.options().media.width = 1200;
    t.pumpWidget(host);
    EXPECT_EQ(t.directionAt(find::byType<mer::DeskSideMenu>()), tk::TextDirection::rtl);
}

// The page beside the menu is as wide as the room it has (up to the
// frame's largest width), whatever its words measure and in either reading
// direction: short Arabic words leave no empty band beside a narrow column.
TEST(DeskFrameTest, ThePageTakesTheRoomBesideTheMenuInEveryLanguage) {
    // The smallest size gets the narrow menu and the other two the wide one. With the 96 and 232
    // of the resize test, a window of 900 leaves 804 for the page and one of 1280 leaves 1048,
    // unless the frame's largest width is less.
    for (const QSize size : {QSize(900, 600), QSize(1280, 820), QSize(1920, 1080)})
        for (const char* lang : {"en", "ar", "es"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2x%3").arg(QString::fromLatin1(lang)).arg(size.width()).arg(size.height()).toStdString());
            // Each combination has its own clock and its own page, so no layout is carried over
            // from one language or size to the next.
            rt::FakeClock clock;
            tk::WidgetPtr frame = mer::DeskFrame({.appBar = tk::AppBar({.title = tk::Text("Desk")}),
                                                  .body = tk::ListView({.children = {tk::Text(QStringLiteral("ok"))}, .key = "frame-body"}),
                                                  .index = 0,
                                                  .onTap = [](int) {},
                                                  .items = items(),
                                                  .search = {}});
            mtest::offscreen::Page page(tk::App({.home = std::move(frame),
                                                 .locale = tk::Locale{QString::fromLatin1(lang)},
                                                 .localizationsDelegates = {mer::appLocalizationsDelegate()}}),
                                        size, clock);
            const QRect body = mtest::offscreen::rectOfKey(page.host, QStringLiteral("frame-body"));
            // An empty rectangle has no width worth comparing. The assertion leaves the whole
            // test, so the sizes and languages after it are not tried.
            ASSERT_FALSE(body.isEmpty());
            const double menu = size.width() >= mer::DeskFrame::kWideMenuFrom ? mer::DeskSideMenu::kWideWidth : mer::DeskSideMenu::kNarrowWidth;
            EXPECT_EQ(body.width(), int(std::min(size.width() - menu, mer::DeskFrame::kBodyMaxWidth)));
        }
}

TEST(DeskFrameTest, PhoneOnlyPageSaysWhy) {
    WidgetTester t({.delegates = {mer::appLocalizationsDelegate()}});
    t.pumpWidget(mer::PhoneOnlyPage({.title = QStringLiteral("Parking")}));
    EXPECT_EQ(t.text(find::byKey("phone-only")), mer::lookupAppLocalizations(QStringView(u"en"))->desktopPhoneOnly());
}

// ---- banners ----

rt::Json banner(int id, const char* action = "none", std::optional<const char*> value = std::nullopt, bool image = false,
                const char* body = "Body text") {
    // Builds one banner in the form in which the repository keeps it. The value and the picture
    // are written only when given, so the plain banners also cover missing fields. The placement
    // "home" has to match the slot that mountStrip() asks for.
    rt::Json b = {{"id", id},         {"titles", {{"en", "Title " + std::to_string(id)}}}, {"bodies", {{"en", body}}},
                  {"action", action}, {"placements", {"home"}}};
    if (value) b["actionValue"] = *value;
    // The picture's address is on the local machine, so no outside server is involved.
    if (image) b["imageUrl"] = "https://127.0.0.1/b.png";
    return b;
}

class BannerTest : public ShellTest {
public:
    // Needs start() first, since it goes through the running app. It replaces the whole stored
    // list and has the repository read it again; a test that changes banners passes the full new
    // set, not an addition.
    void load(const rt::Json& banners) {
        h.storeText(mer::DirectoryRepo::kBanners, rt::Json{{"banners", banners}}.dump().c_str());
        h.app->directoryRepo().load();
    }
    // Counts the traced requests that begin with the prefix, each true adding 1. A short prefix
    // such as "POST /banners/" takes in views and taps of every banner, a long one just a single
    // kind for a single id.
    int requests(const char* prefix) {
        int n = 0;
        for (const QString& line : h.trace) n += line.startsWith(QString::fromLatin1(prefix));
        return n;
    }
    void mountStrip() {
        // Inside a column the strip sets its own height, as it would among the other parts of a
        // page.
        mount(tk::Scaffold({.body = tk::Column({.children = {mer::BannerStrip({.slot = QStringLiteral("home"), .key = "strip"})}})}));
        t.pumpAndSettle();
    }
};

TEST_F(BannerTest, NoBannerTakesNoSpaceAndReportsNothing) {
    start();
    load(rt::Json::array());
    mountStrip();
    EXPECT_FALSE(t.exists(find::byType<mer::BannerCard>()));
    EXPECT_EQ(requests("POST /banners/"), 0);
}

TEST_F(BannerTest, ThreeBannersAreAllReportedViewedAndHidingOneRemovesIt) {
    start();
    load(rt::Json::array({banner(1), banner(2), banner(3)}));
    mountStrip();
    // All three are reported straight after mounting, with no swipe, although they share one
    // pager.
    EXPECT_EQ(requests("POST /banners/1/view") + requests("POST /banners/2/view") + requests("POST /banners/3/view"), 3);
    EXPECT_TRUE(t.exists(find::byKey("banner-pages")));
    EXPECT_EQ(t.count(find::byType<mer::BannerCard>().includingOffstage()), 3);
    // Marks count from 0, so mark 2 belongs to the third banner. It must go when one banner is
    // hidden, and with a single banner left there is no pager and not even mark 0.
    EXPECT_TRUE(t.exists(find::byKey("banner-mark-2").includingOffstage()));

    t.tap(find::byKey("banner-close-1"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("banner-1").includingOffstage()));
    EXPECT_FALSE(t.exists(find::byKey("banner-mark-2").includingOffstage()));
    // Views are counted once a day.
    EXPECT_EQ(requests("POST /banners/2/view"), 1);

    t.tap(find::byKey("banner-close-2"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("banner-3")));
    EXPECT_FALSE(t.exists(find::byKey("banner-pages")));
    EXPECT_FALSE(t.exists(find::byKey("banner-mark-0").includingOffstage()));
}

// A strip on screen is rebuilt often (the controller notifies, a card is
// swiped); it reports its banners once for what it shows, not per rebuild. On
// a store whose writes land late, a report per rebuild would count each
// banner again, before the day's ledger holds it.
TEST_F(BannerTest, RebuildingTheStripReportsItsBannersOnce) {
    // The lag runs on the tester's clock, so a write lands only once the test has pumped two
    // seconds past it.
    mtest::LaggingKvStore slow(t.clock(), rt::seconds(2));
    // Put in place before start(), so the app is built on the slow store.
    h.kvStore = &slow;
    start();
    // Written to the inner store, past the lag, so that load() finds the banners at once and only
    // the app's own writes are late.
    h.run(slow.inner.setString(QString::fromLatin1(mer::DirectoryRepo::kBanners),
                               QString::fromStdString(rt::Json{{"banners", rt::Json::array({banner(1), banner(2)})}}.dump())));
    h.app->directoryRepo().load();
    mountStrip();
    // These rebuilds follow each other with no time passing between them, so they give a pending
    // ledger write no chance to land.
    for (int i = 0; i < 4; ++i) {
        h.app->touch();
        t.pump();
    }
    drag(t, find::byKey("banner-pages"), -400, 0);
    t.pumpAndSettle();
    // Three seconds outlast the lag of two, so late writes have landed and a second report would
    // be in the trace before the counting starts.
    t.pump(rt::seconds(3));
    EXPECT_EQ(requests("POST /banners/1/view"), 1);
    EXPECT_EQ(requests("POST /banners/2/view"), 1);

    // A place whose banners change reports the new set.
    h.run(slow.inner.setString(QString::fromLatin1(mer::DirectoryRepo::kBanners),
                               QString::fromStdString(rt::Json{{"banners", rt::Json::array({banner(1), banner(2), banner(3)})}}.dump())));
    h.app->directoryRepo().load();
    // Reading the new list does not stand in for a notification here: touch() makes the strip
    // build again and see three banners. Banner 1 stays at one report and banner 3 gets its first.
    h.app->touch();
    t.pumpAndSettle();
    t.pump(rt::seconds(3));
    EXPECT_EQ(requests("POST /banners/1/view"), 1);
    EXPECT_EQ(requests("POST /banners/3/view"), 1);
}

TEST_F(BannerTest, CardsShowTheirPartsAndOnlyActionsTap) {
    start();
    // The barest card: no action, no picture and an empty body. Its picture box is 76 wide,
    // against 108 for the card with an image further down.
    load(rt::Json::array({banner(5, "none", std::nullopt, false, "")}));
    mountStrip();
    const auto en = mer::lookupAppLocalizations(QStringView(u"en"));
    EXPECT_TRUE(t.exists(find::text(en->adLabel())));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Title 5"))));
    EXPECT_EQ(t.widget<tk::SizedBox>(find::byKey("banner-picture-5")).width, 76);
    EXPECT_TRUE(t.exists(find::byKey("banner-close-5")));
    // No action: the card takes no tap.
    EXPECT_THROW(t.tap(find::text(QStringLiteral("Title 5"))), TesterError);
    EXPECT_EQ(requests("POST /banners/5/tap"), 0);

    load(rt::Json::array({banner(6, "url", "https://127.0.0.1/offer", true)}));
    // The empty box takes the first strip out of the tree. Mounted directly over it, the second
    // strip has the same type and key and could take over the old state.
    mount(tk::SizedBox::shrink());
    mountStrip();
    EXPECT_EQ(t.widget<tk::SizedBox>(find::byKey("banner-picture-6")).width, 108);
    t.tap(find::text(QStringLiteral("Title 6")));
    t.pumpAndSettle();
    EXPECT_EQ(requests("POST /banners/6/tap"), 1);
}

TEST_F(BannerTest, ACentreBannerOpensTheCentrePage) {
    start();
    h.storeText(mer::DirectoryRepo::kJson,
                rt::Json{{"centers", rt::Json::array({{{"id", 9}, {"names", {{"en", "Karrada Auto"}}}}})}}.dump().c_str());
    // The helper has no parameter for a centre, so a lambda called on the spot adds the id. That 9
    // is the only link to the centre stored above; the banner carries no action value.
    load(rt::Json::array({[] {
        rt::Json b = banner(8, "center");
        b["centerId"] = 9;
        return b;
    }()}));
    mountStrip();
    ASSERT_TRUE(t.exists(find::byKey("banner-8")));
    t.tap(find::text(QStringLiteral("Title 8")));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 2);
    // The name comes from the stored centre and not from the banner, so it shows that id 9 was
    // looked up and the right page opened.
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Karrada Auto"))));
}

}  // namespace
}  // namespace shell_test
