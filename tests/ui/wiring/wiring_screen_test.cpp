// The wiring screen: what it opens for a code or a system and how back steps
// through what the user opened, the browse tabs, the search, the socket, the
// switches and the diesel choice kept in the store, the car chooser, ticks and
// focus of the test steps, taps on the drawn car, the car map's hit test,
// sizing and painting, and renders of the map for every body shape in English
// and Arabic.
#include "lib/core/look/look.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/wiring/book_text.h"
#include "lib/core/wiring/circuit_book.h"
#include "lib/core/wiring/wiring_book.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/wiring/car_map.h"
#include "lib/ui/wiring/wiring_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"
#include "tests/ui/kit/app_frame.h"
#include "toolkit/animation/controller.h"
#include "toolkit/controls/input.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester.h"
#include "toolkit/testing/tester_ext.h"
#include "toolkit/testing/wheel.h"

#include <QPainter>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>

namespace wiring_screen_test {

using namespace tk::testing;
using mer::WiringScene;
using mer::wiring::WiringBook;
using mer::wiring::WiringMap;
using rt::Json;

// Reads the real assets folder of the source tree, so the codes, systems and step counts that the
// tests expect are those of the shipped book. A change to that data can fail these tests without
// any change to the code.
std::shared_ptr<rt::FolderAssetSource> shippedAssets() {
    return std::make_shared<rt::FolderAssetSource>(mtest::sourcePath(QStringLiteral("assets")));
}

// Looked up on the first call and held in a static, so the returned reference stays valid for the
// rest of the run.
const mer::AppLocalizations& en() {
    static auto t = mer::lookupAppLocalizations(QStringLiteral("en"));
    return *t;
}

// A catalogue with one car of every body shape.
Json catalogBundle() {
    // The ids follow from the body: "van" gives the model m-van and the variant v-van for 2016 to
    // 2019. Tests build these ids by hand, so the pattern must stay.
    Json models = Json::array(), variants = Json::array();
    for (const char* body : {"sedan", "hatchback", "suv", "pickup", "van"}) {
        const std::string b(body);
        models.push_back({{"id", "m-" + b}, {"makeId", "mk"}, {"names", {{"en", "Model " + b}, {"ar", "موديل " + b}}}, {"bodyStyle", b}});
        variants.push_back({{"id", "v-" + b}, {"modelId", "m-" + b}, {"yearFrom", 2016}, {"yearTo", 2019}, {"trim", {{"en", "Base"}}}, {"powertrain", "ice"}});
    }
    // A second sedan variant, with no last year and no powertrain; only its trim text says diesel.
    variants.push_back({{"id", "v-sedan-d"}, {"modelId", "m-sedan"}, {"yearFrom", 2018}, {"trim", {{"en", "1.6 Diesel"}}}});
    return {{"revision", 7},
            {"schemaVersion", 1},
            {"markets", Json::array({{{"code", "gcc"}, {"names", {{"en", "Gulf"}}}}})},
            {"makes", Json::array({{{"id", "mk"}, {"names", {{"en", "Maker"}, {"ar", "ميكر"}}}}})},
            {"models", models},
            {"variants", variants}};
}

// Writes the catalogue to the store as if it had been fetched before. The bundle is a JSON text
// inside the outer JSON text, so it is dumped twice, and its revision and schema version match
// those in the manifest. Callers run this before they start the harness.
void seedCatalog(mtest::AppHarness& h) {
    const Json manifest = {{"revision", 7}, {"schemaVersion", 1}, {"minClientContract", 1}, {"bundleUrl", "/files/bundle.json"},
                           {"bundleSha256", std::string(64, '0')}, {"assets", Json::array()}};
    const Json active = {{"bundle", catalogBundle().dump()}, {"manifest", manifest}, {"etag", "\"v7\""}};
    h.run(h.kv.setString(QStringLiteral("catalog.active"), QString::fromStdString(active.dump())));
}

// The screen pushed over a home page, under a started controller.
struct Rig {
    // The harness takes the tester's clock, so pumping the tester moves time for both. The book
    // assets set here are global to the process; the fixtures clear them after each test.
    explicit Rig(const char* lang = "en") : t(mer::kit_test::appOptions(lang)), h(t.clock()) {
        mer::wiring::setBookAssets(shippedAssets());
        t.options().media.height = 800;
    }
    // Values a test wants the screen to read must be in the store before this call, as it starts
    // the app and builds the screen in one go. With start false the catalogue seed and the start
    // are both skipped.
    void open(mer::WiringScreenArgs a = {}, bool start = true) {
        if (start) {
            seedCatalog(h);
            h.start();
        }
        // The home page lies below the screen, so there is a navigator to push on and a page for
        // back to return to.
        mer::kit_test::mountApp(t, h, tk::Scaffold({.body = tk::Text(QStringLiteral("home"))}));
        shown.emplace(track(tk::Navigator::push(t.navigator().context(), tk::pageRoute(mer::WiringScreen(std::move(a)), QStringLiteral("WiringScreen")))));
        settle();
    }
    // Runs real time and test time side by side: each of the 60 rounds sleeps 5 ms, handles
    // waiting Qt events and moves the test clock by 20 ms, 1200 ms in all. Work delivered through
    // Qt's event queue needs the first two; the widgets need the pump.
    void settle() {
        for (int i = 0; i < 60; ++i) {
            QThread::msleep(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            t.pump(rt::milliseconds(20));
        }
        t.pumpAndSettle();
    }
    // Moves only the test clock. A test that reads the store after a tap calls settle() in
    // between, so that the write can land.
    void tap(const char* key) {
        t.tap(find::byKey(QString::fromLatin1(key)));
        t.pumpAndSettle();
    }
    void tap(const QString& key) {
        t.tap(find::byKey(key));
        t.pumpAndSettle();
    }
    bool has(const QString& key) const { return t.exists(find::byKey(key)); }
    bool has(const char* key) const { return has(QString::fromLatin1(key)); }
    // Goes by the route name that open() gave to the page, so the two strings must stay equal.
    bool isOpen() const { return t.routes().contains(QStringLiteral("WiringScreen")); }
    // Compared directly with a Json value, a missing entry is simply unequal, so the check fails
    // without reading an empty optional.
    std::optional<Json> stored(const char* key) { return h.kv.getJson(QString::fromLatin1(key)); }
    // Looks the painter up anew on every call, so a call made after a pump sees the scene, zoom
    // and pan of that moment.
    const mer::WiringMapPainter& painter() { return tk::testing::painter<mer::WiringMapPainter>(t, find::byKey("wir-map-paint")); }
    // Fixed to English whatever language the rig has, so its words can be compared only with an
    // English screen. The tests call it after open(), when the screen has had time to load the
    // book.
    std::shared_ptr<const WiringBook> book() { return WiringBook::kept(QStringLiteral("en")); }

    // Must stay declared before the harness: members are built in this order, and the harness is
    // given this tester's clock.
    WidgetTester t;
    mtest::AppHarness h;
    // Holds the result of the pushed route for the rig's whole life; empty until open() has run.
    std::optional<Pending<std::optional<tk::NoResult>>> shown;
};

class WiringScreenFlow : public ::testing::Test {
protected:
    tk::testing::ReducedMotion still_;  // every animation at its end
    // Runs after the test body has ended, so a rig local to the body is already destroyed when its
    // assets are taken away.
    void TearDown() override { mer::wiring::setBookAssets(nullptr); }
};

TEST_F(WiringScreenFlow, ACodeThatSilencesAModuleOpensItsPageAndBackCloses) {
    Rig r;
    // The code is given in lower case while the key checked below is in capitals, so the screen
    // has to normalise it.
    r.open({.code = QStringLiteral("u0100")});
    ASSERT_TRUE(r.has("wir-silent")) << r.t.dumpTree().toStdString();
    EXPECT_TRUE(r.has("wir-code-U0100"));
    const auto map = r.book()->forCar({});
    const auto ecm = std::find_if(map->modules.begin(), map->modules.end(), [](const auto& m) { return m.id == u"ecm"; });
    // Fatal, since the next line reads through the iterator.
    ASSERT_NE(ecm, map->modules.end());
    EXPECT_EQ(r.t.text(find::byKey("wir-title")), ecm->name);
    // The module page was opened with the screen, not by the user, so one back leaves at once with
    // no browse page in between.
    EXPECT_TRUE(r.t.back());
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.isOpen());
}

TEST_F(WiringScreenFlow, ACodeWithoutASilentModuleShowsItsSystemsAndTestPath) {
    Rig r;
    r.open({.code = QStringLiteral("P0117")});
    EXPECT_TRUE(r.has("wir-browse"));
    // The code resolves to the coolant_temp system, offered both under the code and as a system of
    // its own.
    EXPECT_TRUE(r.has("wir-code-coolant_temp"));
    EXPECT_TRUE(r.has("wir-sys-coolant_temp"));
    EXPECT_FALSE(r.has("wir-no-code"));
    // The map of the browse page shows the code's first system numbered.
    r.tap("wir-tab-map");
    EXPECT_FALSE(r.painter().scene.numbers.empty());
    EXPECT_FALSE(r.painter().scene.route.empty());
}

TEST_F(WiringScreenFlow, BackStepsThroughWhatTheUserOpenedBeforeLeaving) {
    Rig r;
    r.open({.system = QStringLiteral("charging")});
    ASSERT_TRUE(r.has("wir-detail-page"));
    EXPECT_TRUE(r.has("wir-step-charging-0"));
    // The user opens a part, then a system from the part's page.
    r.tap("wir-home");
    // Home drops the system the screen was opened with: the steps back below end on the browse
    // page and never return to that first one.
    ASSERT_TRUE(r.has("wir-browse"));
    r.tap("wir-tab-parts");
    r.tap("wir-group-power");
    r.tap("wir-part-battery");
    EXPECT_TRUE(r.has("wir-places"));
    r.tap("wir-sys-charging");
    EXPECT_TRUE(r.has("wir-step-charging-0"));
    // Back: the part, then the browse page, then the screen closes.
    r.tap("wir-back");
    EXPECT_TRUE(r.has("wir-places"));
    EXPECT_TRUE(r.isOpen());
    // The three steps back use the page's own button, the Escape key and the navigator in turn.
    // All of them must walk the same stack, one item at a time.
    EXPECT_TRUE(r.t.sendKey(QKeyCombination(Qt::Key_Escape)));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.has("wir-browse"));
    EXPECT_TRUE(r.t.back());
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.isOpen());
}

TEST_F(WiringScreenFlow, TicksFocusAndTheOpenSystemOfASymptom) {
    Rig r;
    r.open({.system = QStringLiteral("charging")});
    // The count is wrapped in left-to-right isolates so that it keeps its order inside
    // right-to-left text. The expected text needs the same invisible marks or it would not be
    // equal.
    EXPECT_EQ(r.t.text(find::byKey("wir-done-charging")), mer::ltrIsolate(QStringLiteral("0/4")));
    r.tap("wir-ok-charging-0");
    EXPECT_EQ(r.t.text(find::byKey("wir-done-charging")), mer::ltrIsolate(QStringLiteral("1/4")));
    // The same button ticks and unticks: the count goes from 0 to 1 and back to 0 of the 4 steps.
    r.tap("wir-ok-charging-0");
    EXPECT_EQ(r.t.text(find::byKey("wir-done-charging")), mer::ltrIsolate(QStringLiteral("0/4")));
    // A step card focuses its part on the map; a second tap clears it.
    r.tap("wir-step-charging-1");
    // Read from the book rather than written out, so the check follows the data. Step numbers in
    // the keys start at 0, so this is the second step.
    const QString part = r.book()->forCar({})->system(QStringLiteral("charging"))->steps[1].part.id;
    EXPECT_EQ(r.painter().scene.focus.value_or(QString()), part);
    r.tap("wir-step-charging-1");
    EXPECT_FALSE(r.painter().scene.focus.has_value());
}

TEST_F(WiringScreenFlow, SymptomPageOpensItsSystemsInPlace) {
    Rig r;
    r.open();
    r.tap("wir-tab-faults");
    r.tap("wir-sym-misfire");
    EXPECT_TRUE(r.has("wir-tip"));
    // The page starts with the ignition steps unfolded and injection shut. Opening injection shuts
    // ignition again, so just one of the two is open at a time, and no new page is pushed.
    EXPECT_TRUE(r.has("wir-step-ignition-0"));
    EXPECT_FALSE(r.has("wir-step-injection-0"));
    r.tap("wir-open-injection");
    EXPECT_TRUE(r.has("wir-step-injection-0"));
    EXPECT_FALSE(r.has("wir-step-ignition-0"));
}

TEST_F(WiringScreenFlow, SearchCodesWordsAndNothing) {
    Rig r;
    r.open();
    struct Case {
        const char* query;
        std::vector<const char*> present, absent;
    };
    // Spaces, hyphens and case in a code do not count: " p0-117 " finds what P0117 finds, and the
    // suffix in P0117-1A does no harm. B2999 has the form of a code but is not known. One letter
    // is enough to search, while spaces alone count as no search and leave the tabs in place.
    const std::vector<Case> cases = {
        {" p0-117 ", {"wir-found", "wir-sys-coolant_temp"}, {"wir-none", "wir-tab-map"}},
        {"P0117-1A", {"wir-sys-coolant_temp"}, {"wir-none"}},
        {"u0100", {"wir-mod-ecm"}, {"wir-none"}},
        {"B2999", {"wir-none"}, {"wir-sys-coolant_temp"}},
        {"zzzz", {"wir-none"}, {}},
        {"b", {"wir-found"}, {"wir-tab-map"}},
        {"   ", {"wir-tab-map"}, {"wir-found"}},
    };
    // All the queries run on one screen, each following the last, so a result left over from an
    // earlier query would show up as a failure in a later one.
    for (const Case& c : cases) {
        r.t.enterText(find::byKey("wir-find"), QString::fromUtf8(c.query));
        r.t.pumpAndSettle();
        for (const char* k : c.present) EXPECT_TRUE(r.has(k)) << c.query << " " << k;
        for (const char* k : c.absent) EXPECT_FALSE(r.has(k)) << c.query << " " << k;
    }
    r.t.enterText(find::byKey("wir-find"), QStringLiteral("zzzz"));
    r.t.pumpAndSettle();
    // The same key carries two messages: a word without results gets the general text, while
    // something shaped like a code gets the book's own text for unknown codes.
    EXPECT_EQ(r.t.text(find::byKey("wir-none")), en().cirNone());
    r.t.enterText(find::byKey("wir-find"), QStringLiteral("B2999"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.text(find::byKey("wir-none")), r.book()->ui(QStringLiteral("no_code")));
    // A result opens its page and back returns to the same results.
    r.t.enterText(find::byKey("wir-find"), QStringLiteral("P0117"));
    r.t.pumpAndSettle();
    r.tap("wir-sys-coolant_temp");
    EXPECT_TRUE(r.has("wir-detail-page"));
    r.tap("wir-back");
    EXPECT_TRUE(r.has("wir-sys-coolant_temp"));
    r.tap("wir-find-clear");
    EXPECT_TRUE(r.has("wir-tab-map"));
}

TEST_F(WiringScreenFlow, SocketStartsOnPin16AndShowsChecks) {
    Rig r;
    r.open();
    r.tap("wir-tab-socket");
    const auto& book = *r.book();
    // Gathers the texts below the pin's panel afresh on each call, so one lambda serves before and
    // after a tap. The order is that of the tree.
    const auto info = [&] {
        QStringList texts;
        for (tk::Element* e : r.t.all(find::descendant(find::byKey("wir-pin-info"), find::byType<tk::Text>())))
            texts << static_cast<const tk::Text&>(e->widget()).data;
        return texts;
    };
    // No pin has been tapped yet, so the supply check can come only from the pin selected at the
    // start.
    EXPECT_TRUE(info().contains(book.word("checks", QStringLiteral("obd_power"))));
    r.tap("wir-pin-6");
    EXPECT_TRUE(info().contains(book.word("checks", QStringLiteral("can_res"))));
    EXPECT_TRUE(info().contains(book.word("checks", QStringLiteral("can_volt"))));
    EXPECT_TRUE(r.has("wir-pin-foot"));
    // The tab shown anew (after another tab, or a search and its clearing)
    // starts on pin 16 again, though the tabs stay made.
    const QString power = book.word("checks", QStringLiteral("obd_power"));
    const QString canRes = book.word("checks", QStringLiteral("can_res"));
    r.tap("wir-tab-map");
    r.tap("wir-tab-socket");
    EXPECT_TRUE(info().contains(power)) << "after another tab";
    EXPECT_FALSE(info().contains(canRes));
    r.tap("wir-pin-6");
    EXPECT_TRUE(info().contains(canRes));
    // A search takes the place of the tabs and an empty field brings them back. Pin 6 was selected
    // just before, so finding the supply check again proves a reset and not a leftover.
    r.t.enterText(find::byKey("wir-find"), QStringLiteral("fuse"));
    r.t.pumpAndSettle();
    r.t.enterText(find::byKey("wir-find"), QString());
    r.t.pumpAndSettle();
    EXPECT_TRUE(info().contains(power)) << "after a search";
    EXPECT_FALSE(info().contains(canRes));
    r.tap("wir-pin-6");
    // The button to the fault page is optional here: its target is checked only when pin 6 shows
    // one.
    if (r.has("wir-obd-fault")) {
        r.tap("wir-obd-fault");
        EXPECT_TRUE(r.has("wir-tip"));
    }
}

// Pins 6 and 14 name their two checks in the book's words, in every
// language: never a check's key, and never an empty line.
TEST_F(WiringScreenFlow, TheSocketsChecksAreWordsInEveryLanguage) {
    // Each language gets a rig of its own, and the trace names the language in a failure message.
    for (const char* lang : {"en", "ar", "ckb", "es", "fr"}) {
        SCOPED_TRACE(lang);
        Rig r(lang);
        r.open();
        r.tap("wir-tab-socket");
        for (const char* pin : {"wir-pin-6", "wir-pin-14"}) {
            r.tap(pin);
            QStringList texts;
            for (tk::Element* e : r.t.all(find::descendant(find::byKey("wir-pin-info"), find::byType<tk::Text>())))
                texts << static_cast<const tk::Text&>(e->widget()).data;
            // The exact count matters, as the lines below read texts 1 and 2 by index.
            ASSERT_EQ(texts.size(), 3) << texts.join(u'|').toStdString();  // the pin's title and its two checks
            for (const QString& text : texts) {
                EXPECT_FALSE(text.trimmed().isEmpty());
                EXPECT_FALSE(text.contains(QStringLiteral("can_res")) || text.contains(QStringLiteral("can_volt"))) << text.toStdString();
            }
            // Two checks that fell back to one common wording would pass the tests above, so they
            // must also differ from each other.
            EXPECT_NE(texts[1], texts[2]);
        }
    }
}

TEST_F(WiringScreenFlow, SwitchesAreReadAndKept) {
    Rig r;
    // Stored before open(), because the switches take their first state from the store.
    r.h.run(r.h.kv.setJson(QStringLiteral("wiring.rhd"), true));
    // A string in place of a boolean: the wires must still show, since only a stored false hides
    // them.
    r.h.run(r.h.kv.setJson(QStringLiteral("wiring.lines"), QStringLiteral("no").toStdString()));
    r.open();
    EXPECT_EQ(r.t.selected(find::byKey("wir-rhd")), true);
    EXPECT_EQ(r.t.selected(find::byKey("wir-lines")), true);  // anything but false shows the wires
    EXPECT_TRUE(r.painter().lines);
    r.tap("wir-lines");
    EXPECT_FALSE(r.painter().lines);
    r.settle();
    // The tap replaces the odd string with a proper boolean.
    EXPECT_EQ(r.stored("wiring.lines"), Json(false));
    // Diesel: the screen's choice for the car without a variant.
    ASSERT_TRUE(r.has("wir-diesel"));
    r.tap("wir-diesel");
    r.settle();
    EXPECT_EQ(r.t.selected(find::byKey("wir-diesel")), true);
    // Unlike the plain boolean of the wires switch, the diesel choice is kept as an object with an
    // entry per choice, so the expected value has to be an object too.
    EXPECT_EQ(r.stored("wiring.diesel"), Json({{"", true}}));
}

TEST_F(WiringScreenFlow, CarChooserPicksAVariantAndRemembersIt) {
    Rig r;
    // The middle id is in no catalogue entry. It must neither break the list nor be offered, and
    // it is gone when the list is next written.
    r.h.run(r.h.kv.setJson(QStringLiteral("wiring.recent"), Json::array({"v-van", "gone", "v-suv"})));
    r.open();
    // No garage car: the most recent choice is the start car.
    EXPECT_TRUE(r.t.exists(find::textContaining(QStringLiteral("Model van"))));
    r.tap("wir-car");
    EXPECT_TRUE(r.has("wir-recent-v-van"));
    EXPECT_TRUE(r.has("wir-recent-v-suv"));
    // Lower case, a doubled space and words from two different names: the maker's and the model's.
    // Every word has to match, which is why the sedan of the same maker drops out.
    r.t.enterText(find::byKey("wir-search"), QStringLiteral("maker  pickup"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.has("wir-model-m-pickup"));
    EXPECT_FALSE(r.has("wir-model-m-sedan"));
    r.tap("wir-model-m-pickup");
    r.tap("wir-var-v-pickup");
    r.settle();
    // The new choice goes to the front, the known ones keep their order and the unknown id is
    // dropped: van, gone, suv becomes pickup, van, suv.
    EXPECT_EQ(r.stored("wiring.recent"), Json::array({"v-pickup", "v-van", "v-suv"}));
    EXPECT_TRUE(r.t.exists(find::textContaining(QStringLiteral("Model pickup"))));
    // The pickup map has the pickup outline.
    EXPECT_EQ(r.painter().map->draw, r.book()->forCar(mer::wiring::WiringCar{.body = QStringLiteral("pickup")})->draw);
}

TEST_F(WiringScreenFlow, ATapOnTheDrawnCarOpensThePartOrAChooser) {
    Rig r;
    r.open();
    const auto& p = r.painter();
    const auto spots = p.map->spots();
    ASSERT_FALSE(spots.empty());
    // A spot of a part that stands alone (no other spot within 26 px).
    std::optional<std::pair<QString, mer::wiring::WiringPoint>> alone, crowded;
    // Distances are measured in pixels, as a finger meets them, so map units are multiplied by the
    // scale: two spots 10 units apart at a scale of 2 are 20 px apart and count as crowded, at a
    // scale of 3 they are 30 px apart and do not.
    for (const auto& [id, points] : spots)
        for (const auto& pt : points) {
            int near = 0;
            for (const auto& [id2, points2] : spots)
                for (const auto& q : points2)
                    if (id2 != id && std::hypot((q.x - pt.x) * p.s, (q.y - pt.y) * p.s) < 26) ++near;
            if (near == 0 && !alone) alone = std::make_pair(id, pt);
            if (near > 0 && !crowded) crowded = std::make_pair(id, pt);
        }
    // The test needs one spot of each kind on the shipped map, and both optionals are read below.
    ASSERT_TRUE(alone && crowded);
    // The callbacks are copied: a drag's start may rebuild the map and let its widget go.
    const auto drag = r.t.widget<tk::DragDetector>(find::byKey("wir-map-touch")).args;
    // A press and a release at one point, with no move between, is what the map takes for a tap.
    // The whole car is drawn unzoomed from its own corner, so units times scale gives the position
    // without an offset.
    const auto tapAt = [&](mer::wiring::WiringPoint pt) {
        const tk::DragDetails d{.x = pt.x * p.s, .y = pt.y * p.s};
        drag.onStart(d);
        drag.onEnd(d);
        r.t.pumpAndSettle();
    };
    tapAt(crowded->second);
    EXPECT_TRUE(r.has("wir-near"));
    EXPECT_TRUE(r.has(QStringLiteral("wir-near-") + crowded->first));
    r.t.tap(find::byKey(QStringLiteral("wir-near-") + crowded->first));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.has("wir-places"));
    r.tap("wir-home");
    // Taken from the tree again, because the page was left and returned to and the earlier
    // callbacks belong to the map of that time.
    const auto drag2 = r.t.widget<tk::DragDetector>(find::byKey("wir-map-touch")).args;
    const tk::DragDetails d{.x = alone->second.x * p.s, .y = alone->second.y * p.s};
    drag2.onStart(d);
    drag2.onEnd(d);
    r.t.pumpAndSettle();
    // With no other part in reach there is nothing to choose, so the part's page opens directly.
    EXPECT_EQ(r.t.text(find::byKey("wir-title")), r.book()->forCar({})->part(alone->first)->name);
}

TEST_F(WiringScreenFlow, DetailMapFoldsAndZoomsWithTheKeyboard) {
    Rig r;
    r.open({.system = QStringLiteral("charging")});
    ASSERT_TRUE(r.has("wir-map"));
    EXPECT_TRUE(sendKey(r.t, find::byKey("wir-map-keys"), Qt::Key_Plus));
    r.t.pump();
    // One press multiplies the zoom by 1.25.
    EXPECT_NEAR(r.painter().zoom, 1.25, 1e-9);
    EXPECT_TRUE(sendKey(r.t, find::byKey("wir-map-keys"), Qt::Key_Left));
    r.t.pump();
    // Ten more presses would reach 1.25 to the power of 11, about 11.6, so the zoom must stop at
    // its limit of 3.
    for (int i = 0; i < 10; ++i) sendKey(r.t, find::byKey("wir-map-keys"), Qt::Key_Plus);
    r.t.pump();
    EXPECT_NEAR(r.painter().zoom, 3.0, 1e-9);
    // Toggling the wires keeps the zoom; another pick resets it.
    r.tap("wir-fold");
    // Folding takes the map out of the tree; it is not merely hidden.
    EXPECT_FALSE(r.has("wir-map"));
    r.tap("wir-fold");
    EXPECT_TRUE(r.has("wir-map"));
}

TEST_F(WiringScreenFlow, TheWheelZoomsTheDetailMapAboutThePointer) {
    Rig r;
    r.open();
    EXPECT_FALSE(r.has("wir-map-wheel")) << "the whole car does not zoom: the wheel scrolls the page";
    r.tap("wir-tab-systems");
    r.tap("wir-sys-charging");
    ASSERT_TRUE(r.has("wir-map-wheel"));
    // A lit part's marker, where it is drawn.
    std::optional<QString> part;
    QPointF at;
    {
        const auto& p = r.painter();
        for (const auto& [id, points] : p.map->spots())
            if (!part && p.scene.marked(id) && !points.empty()) {
                part = id;
                // The detail map is a window onto the car, so the window's origin is subtracted
                // before scaling. This holds only while the zoom is 1 and nothing is panned, as it
                // is on a page just opened.
                at = QPointF((points[0].x - p.origin.x) * p.s, (points[0].y - p.origin.y) * p.s);
            }
    }
    ASSERT_TRUE(part.has_value());
    // Returns whether the map used the turn. A turn it leaves alone remains for the page to scroll
    // with.
    const auto turn = [&](double notches) {
        const bool taken = wheel(r.t, find::byKey("wir-map"), at.x(), at.y(), notches);
        r.t.pump();
        return taken;
    };
    // Each case: a turn, whether the map takes it, the zoom after it.
    struct Case {
        double notches;
        bool taken;
        double zoom;
    };
    // The cases build on each other, so their order counts. One notch gives 1.25 and two more give
    // 1.25 cubed, 1.953125; ten more would go far past 3 and are held there. At either limit a
    // turn further the same way is not taken.
    for (const Case& c : {Case{-1, false, 1.0}, Case{1, true, 1.25}, Case{2, true, 1.953125}, Case{10, true, 3.0}, Case{1, false, 3.0}}) {
        EXPECT_EQ(turn(c.notches), c.taken) << c.notches;
        const auto& p = r.painter();
        EXPECT_NEAR(p.zoom, c.zoom, 1e-9) << c.notches;
        // The point of the drawing under the pointer stays there.
        EXPECT_NEAR((at.x() - p.panX) / p.zoom, at.x(), 1e-6) << c.notches;
        // A point is drawn at its unzoomed position times the zoom plus the pan. At 100 px a zoom
        // of 1.25 needs a pan of -25, and (100 + 25) / 1.25 is 100 again.
        EXPECT_NEAR((at.y() - p.panY) / p.zoom, at.y(), 1e-6) << c.notches;
    }
    // A click where the pointer is still finds the part under it.
    const auto drag = r.t.widget<tk::DragDetector>(find::byKey("wir-map-touch")).args;
    const tk::DragDetails d{.x = at.x(), .y = at.y()};
    drag.onStart(d);
    drag.onEnd(d);
    r.t.pumpAndSettle();
    // Which of the two happens depends on the shipped map: with neighbours in reach the chooser
    // lists the part, otherwise its page opens at once.
    EXPECT_TRUE(r.has(QStringLiteral("wir-near-") + *part) || r.t.text(find::byKey("wir-title")) == r.book()->forCar({})->part(*part)->name);
}

TEST_F(WiringScreenFlow, TheWheelZoomsOutToTheWholeWindowAndNoFurther) {
    Rig r;
    r.open({.system = QStringLiteral("charging")});
    // Three notches in give 1.25 cubed, about 1.95, just above the bound checked below.
    ASSERT_TRUE(wheel(r.t, find::byKey("wir-map"), 10, 10, 3));
    r.t.pump();
    EXPECT_GT(r.painter().zoom, 1.9);
    // Zooming out happens about another point than zooming in did, so the pan would not cancel by
    // itself. At a zoom of 1 the picture fills the window exactly, and both pans must be back at
    // 0.
    EXPECT_TRUE(wheel(r.t, find::byKey("wir-map"), 200, 100, -10));
    r.t.pump();
    EXPECT_DOUBLE_EQ(r.painter().zoom, 1.0);
    EXPECT_DOUBLE_EQ(r.painter().panX, 0.0);
    EXPECT_DOUBLE_EQ(r.painter().panY, 0.0);
}

TEST(WiringScreenCars, YearsAndNames) {
    mer::Variant v;
    // Both years are overwritten on every call, so a single variant serves all cases. The year
    // 2026 stands for the present and is passed in, which keeps the results independent of the
    // real date.
    const auto years = [&](std::optional<qint64> from, std::optional<qint64> to) {
        v.yearFrom = from;
        v.yearTo = to;
        return mer::wiringYears(v, 2026);
    };
    EXPECT_EQ(years(2018, 2020), QStringLiteral("2018–2020"));
    EXPECT_EQ(years(2015, 2015), QStringLiteral("2015"));
    // An end after the present year counts as still being built, so 2030 seen from 2026 gives the
    // same open range as no end at all.
    EXPECT_EQ(years(2021, 2030), QStringLiteral("2021–"));
    EXPECT_EQ(years(2021, std::nullopt), QStringLiteral("2021–"));
    // Without a first year there is no range to show, even though the last one is known.
    EXPECT_EQ(years(std::nullopt, 2019), QString());
    const auto catalog = mer::CatalogBundle::fromJson(catalogBundle());
    const mer::Variant* sedan = catalog.variant(QStringLiteral("v-sedan"));
    ASSERT_TRUE(sedan);
    // Maker, model, years and trim in that order, with the years isolated so that they stay in
    // order within Arabic text.
    EXPECT_EQ(mer::wiringCarName(catalog, *sedan, QStringLiteral("en"), 2026),
              QStringLiteral("Maker Model sedan ") + mer::ltrIsolate(QStringLiteral("2016–2019")) + QStringLiteral(" Base"));
    mer::Variant bare;
    bare.modelId = QStringLiteral("nothing");
    // A model the catalogue does not have gives an empty name and not a failure.
    EXPECT_EQ(mer::wiringCarName(catalog, bare, QStringLiteral("en"), 2026), QString());
}

// ---- the car map on its own

// A small map: two zones, three parts.
std::shared_ptr<WiringMap> smallMap() {
    auto m = std::make_shared<WiringMap>();
    m->width = 200;
    m->height = 400;
    // A box is its corner followed by its width and height: zone b reaches from 100 to 160 both
    // ways.
    m->zones = {{QStringLiteral("a"), {10, 10, 40, 40}}, {QStringLiteral("b"), {100, 100, 60, 60}}};
    const auto part = [](const char* id, std::vector<mer::wiring::WiringPlace> places) {
        mer::wiring::WiringPart p;
        p.id = QString::fromLatin1(id);
        p.name = p.id;
        p.places = std::move(places);
        return p;
    };
    // The second word of a place says how sure it is. Part three has two places, the first in zone
    // b and the second in a, so tests can tell a part's places apart.
    m->parts = {part("one", {{QStringLiteral("a"), QStringLiteral("usual")}}), part("two", {{QStringLiteral("a"), QStringLiteral("often")}}),
                part("three", {{QStringLiteral("b"), QStringLiteral("known")}, {QStringLiteral("a"), QStringLiteral("some")}})};
    return m;
}

TEST(CarMapHits, ReachMarksAndZones) {
    const auto map = smallMap();
    // Spots in map units; s = 1 keeps pixels equal to units.
    const mer::WiringSpots spots = {{QStringLiteral("one"), {{20, 20}}}, {QStringLiteral("two"), {{30, 20}}}, {QStringLiteral("three"), {{130, 130}, {40, 40}}}};
    // The cases below hold pointers to these scenes, so they must outlive the table.
    WiringScene none;
    WiringScene twoLit;
    twoLit.lit = {QStringLiteral("two")};
    WiringScene bothLit;
    bothLit.lit = {QStringLiteral("one"), QStringLiteral("two")};
    struct Case {
        const char* what;
        double x, y, zoom;
        const WiringScene* scene;
        std::optional<mer::WiringHit> want;
    };
    // The limits can be read off the distances. From (24, 20) the second spot of three is 25.6 px
    // away and is found; from (22, 20) it is 26.9 px away and is not. At (29, 20) the lit part is
    // 1 px away and shuts out its neighbour at 9 px; at (22, 20) it is 8 px away but the unlit one
    // is nearer, so both are listed, the lit one first.
    const std::vector<Case> cases = {
        {"far from everything", 80, 300, 1, &none, std::nullopt},
        {"two unmarked, nearest first", 21, 20, 1, &none, mer::WiringHit{{"one", "two"}, "a"}},
        {"a marked part alone within 12 px", 29, 20, 1, &twoLit, mer::WiringHit{{"two"}, "a"}},
        {"unmarked nearer, marked close: marked first", 22, 20, 1, &twoLit, mer::WiringHit{{"two", "one"}, "a"}},
        {"both marked and close, then the others", 24, 20, 1, &bothLit, mer::WiringHit{{"one", "two", "three"}, "a"}},
        {"the zone of the nearest spot", 131, 131, 1, &none, mer::WiringHit{{"three"}, "b"}},
        {"second place of a part", 41, 41, 1, &none, mer::WiringHit{{"three", "two"}, "a"}},
        {"zoom 2 halves the reach", 150, 130, 2, &none, std::nullopt},
        {"zoom 1 reaches it", 150, 130, 1, &none, mer::WiringHit{{"three"}, "b"}},
    };
    for (const Case& c : cases) {
        const auto got = mer::wiringHitTest(*map, spots, *c.scene, c.x, c.y, {0, 0}, 1, c.zoom);
        // Compared first on its own, so that a missing hit is reported and the fields are read
        // only when both sides have one.
        EXPECT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (got && c.want) {
            EXPECT_EQ(got->parts, c.want->parts) << c.what;
            EXPECT_EQ(got->zone, c.want->zone) << c.what;
        }
    }
    // The origin and scale place the spots: (spot - origin) * s.
    const auto scaled = mer::wiringHitTest(*map, spots, none, (130 - 100) * 2.0, (130 - 100) * 2.0, {100, 100}, 2, 1);
    // The tap is at (60, 60) px, and 60 / 2 + 100 gives 130, the first spot of three.
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->parts, QStringList{QStringLiteral("three")});
}

TEST(CarMapSizes, WholeCarAndWindow) {
    const auto map = smallMap();
    // The width is ample in these two calls, so the height decides. More room gives a taller car,
    // but not in proportion: 500 gives 320 and 1200 gives 620.
    EXPECT_NEAR(mer::wiringWholeFit(*map, 1000, 500).height, 320, 1e-9);
    EXPECT_NEAR(mer::wiringWholeFit(*map, 1000, 1200).height, 620, 1e-9);
    // Now the width decides: 100 px across 200 units is a scale of 0.5, which makes the car only
    // 200 px high.
    const auto narrow = mer::wiringWholeFit(*map, 100, 1200);
    EXPECT_NEAR(narrow.s, 0.5, 1e-9);
    EXPECT_NEAR(narrow.width, 100, 1e-9);
    // A window of 400 x 200 px onto a 20 x 20 unit zone shows at least 120 units high.
    const auto w = mer::wiringWindowFit(*map, {10, 10, 30, 30}, 400, 200);
    // This box is given by its two corners, so 30 - 10 makes it 20 units wide. At least 120 units
    // in 200 px is a scale of 200 / 120, the same as 400 px over 240 units.
    EXPECT_NEAR(w.s, 400.0 / 240.0, 1e-9);
}

// The painted picture of the small map with a scene.
QImage paintSmall(const WiringScene& scene) {
    mer::WiringMapPainter p(mer::MerLook(mer::Look::of(mer::builtInLightPalette(), false)));
    auto map = smallMap();
    p.map = map;
    p.spots = std::make_shared<const mer::WiringSpots>(mer::WiringSpots{{QStringLiteral("one"), {{20, 20}}},
                                                                        {QStringLiteral("two"), {{36, 36}}},
                                                                        {QStringLiteral("three"), {{130, 130}, {30, 40}}}});
    p.scene = scene;
    // Two pixels to a unit makes the 200 x 400 map fill the 400 x 800 image, so a spot at (20, 20)
    // is painted around pixel (40, 40). The pixel positions read in the tests rest on this.
    p.s = 2;
    QImage img(400, 800, QImage::Format_ARGB32_Premultiplied);
    // A white ground makes untouched pixels read as no darkness at all.
    img.fill(Qt::white);
    QPainter painter(&img);
    tk::Canvas canvas(painter, {400, 800});
    p.paint(canvas, {400, 800});
    return img;
}

TEST(CarMapPaint, EmphasisFollowsTheScene) {
    // From 0 for white to 255 for black, so a fainter dot gives a smaller number.
    const auto darkness = [](const QImage& img, int x, int y) { return 255 - qGray(img.pixel(x, y)); };
    const QImage empty = paintSmall({});
    // Sure dots are darker than estimated ones on an empty scene.
    EXPECT_GT(darkness(empty, 40, 40), darkness(empty, 72, 72));
    WiringScene zoneOnly;
    // Marks a zone that part one is not in and lights no part, so its dot at (40, 40) must fade.
    zoneOnly.setZone(QStringLiteral("b"), QStringLiteral("usual"));
    const QImage dimmed = paintSmall(zoneOnly);
    // Any scene dims every dot of the parts not marked.
    EXPECT_LT(darkness(dimmed, 40, 40), darkness(empty, 40, 40));
    // A lit part gets a solid accent disc at its first place, hollow at the second.
    WiringScene lit;
    lit.lit = {QStringLiteral("three")};
    lit.numbers = {{QStringLiteral("three"), 2}};
    const QImage marked = paintSmall(lit);
    // The first place, (130, 130), is painted around pixel (260, 260). Reading 6 px to its left
    // keeps off the middle, where the step number may stand.
    const QColor solid = marked.pixelColor(260 - 6, 260);
    // The second place, (30, 40), is painted around pixel (60, 80), so this too is read 6 px off
    // the middle, here upwards.
    const QColor hollowCentre = marked.pixelColor(60, 74);
    EXPECT_NE(solid, QColor(Qt::white));
    EXPECT_GT(qGray(hollowCentre.rgb()), qGray(solid.rgb()));
}

// ---- renders to look at

class WiringScreenRenders : public ::testing::Test {
protected:
    tk::testing::ReducedMotion still_;  // every animation at its end
    void SetUp() override {
        mer::wiring::setBookAssets(shippedAssets());
    }
    void TearDown() override {
        mer::wiring::setBookAssets(nullptr);
    }
};

// The page must show the book's title and each of `words`.
void renderScreen(const char* name, const char* lang, mer::WiringScreenArgs args, const char* recent, QSize size, const QStringList& words,
                  bool dark = false, const char* tapKey = nullptr) {
    // Used for its clock and harness only; the page itself is built below in an offscreen window,
    // so the rig's open() is not called.
    Rig r(lang);
    seedCatalog(r.h);
    // The latest choice becomes the start car when the garage is empty, which is how a caller
    // picks the body shape that is drawn.
    if (recent) r.h.run(r.h.kv.setJson(QStringLiteral("wiring.recent"), Json::array({recent})));
    r.h.start();
    // The books are loaded before the page is built, so the picture does not depend on how fast
    // they arrive.
    const auto book = rt::waitFor(WiringBook::load(QString::fromLatin1(lang)));
    // A fatal check in a helper leaves only the helper: the caller goes on with its next picture,
    // though the test counts as failed.
    ASSERT_TRUE(book);
    rt::waitFor(mer::wiring::CircuitBook::load(QString::fromLatin1(lang)));
    const QStringList shown = QStringList{book->ui(QStringLiteral("title"))} + words;
    const mer::MerStyle style;
    const tk::ThemeData theme = dark ? mer::buildTheme(mer::builtInDarkPalette(), tk::Brightness::dark, style)
                                     : mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    // The one theme is given for both modes, so light or dark was settled above and the mode
    // cannot bring in another palette.
    tk::WidgetPtr root = r.h.wrap(tk::App({.home = mer::WiringScreen(std::move(args)),
                                           .theme = theme,
                                           .darkTheme = theme,
                                           .themeMode = dark ? tk::ThemeMode::dark : tk::ThemeMode::light,
                                           .locale = tk::Locale{QString::fromLatin1(lang)},
                                           .localizationsDelegates = mer::appDelegates()}));
    mtest::offscreen::Page window(std::move(root), size, r.t.clock());
    // Most pictures show the page as it opens; a key here adds one tap, such as the one for the
    // legend sheet, and time for the sheet to arrive.
    if (tapKey) {
        ASSERT_TRUE(mtest::window::tapInTree(mtest::window::byKey(window.host, QString::fromLatin1(tapKey)))) << tapKey;
        window.settle(30);
    }
    // Size and language go into the path along with the name, so the same name can be used for
    // several sizes and languages.
    mtest::offscreen::saveShowing(window.host, window.picture(), mtest::offscreen::sizedPath(QString::fromLatin1(name), size, lang), shown);
}

TEST_F(WiringScreenRenders, EveryBodyShapeInEnglishAndArabic) {
    for (const char* lang : {"en", "ar"})
        for (const char* body : {"sedan", "hatchback", "suv", "pickup", "van"}) {
            // Kept in a named string, because the pointer taken from it must stay valid for the
            // whole call.
            const std::string variant = std::string("v-") + body;
            // The body's name can be looked for in both languages, since the catalogue's Arabic
            // model names end in the same Latin word.
            renderScreen((std::string("wiring-map-") + body).c_str(), lang, {}, variant.c_str(), QSize(480, 900),
                         {QString::fromLatin1(body)});
        }
}

TEST_F(WiringScreenRenders, DetailPages) {
    for (const char* lang : {"en", "ar"}) {
        // No words of its own, so only the book's title is looked for. The two code pages below
        // must show their code as well.
        renderScreen("wiring-system", lang, {.system = QStringLiteral("charging")}, "v-sedan", QSize(480, 900), {});
        renderScreen("wiring-module", lang, {.code = QStringLiteral("U0121")}, "v-suv", QSize(900, 600), {QStringLiteral("U0121")});
        renderScreen("wiring-browse-wide", lang, {.code = QStringLiteral("P0117")}, "v-sedan", QSize(1920, 1080), {QStringLiteral("P0117")});
    }
}

// The legend sheet over the drawn car, light and dark.
TEST_F(WiringScreenRenders, LegendSheet) {
    // The legend's heading is looked up in the page's own language, so an Arabic page with an
    // English sheet would fail.
    for (const char* lang : {"en", "ar"})
        for (const bool dark : {false, true})
            for (const QSize size : {QSize(900, 600), QSize(1920, 1080)})
                renderScreen(dark ? "wiring-legend-dark" : "wiring-legend", lang, {}, "v-sedan", size,
                             {mer::lookupAppLocalizations(QString::fromLatin1(lang))->wirLegend()}, dark, "wir-legend");
}

// The wiring page in `lang` at 900x600, with `tab` tapped (a tab or a sheet).
struct DigitPage {
    DigitPage(const char* lang, const char* tab) : r(lang) {
        seedCatalog(r.h);
        r.h.run(r.h.kv.setJson(QStringLiteral("wiring.recent"), Json::array({"v-sedan"})));
        r.h.start();
        // Not a fatal check, as those return from the function and GoogleTest does not allow them
        // in a constructor.
        EXPECT_TRUE(rt::waitFor(WiringBook::load(QString::fromLatin1(lang))));
        const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, mer::MerStyle());
        // Built only now, after the store is seeded and the book loaded, which is why the window
        // is a pointer and not a plain member.
        window = std::make_unique<mtest::offscreen::Page>(r.h.wrap(tk::App({.home = mer::WiringScreen({}),
                                                                            .theme = theme,
                                                                            .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                            .localizationsDelegates = mer::appDelegates()})),
                                                          QSize(900, 600), r.t.clock());
        EXPECT_TRUE(mtest::window::tapInTree(mtest::window::byKey(window->host, QString::fromLatin1(tab)))) << tab;
        window->settle(30);
    }
    // The digits drawn in the disc keyed `key` stand in its middle: the
    // middle of their ink, against the disc's own ground, is the disc's.
    void expectCentred(const QImage& img, const QString& key, double inside) {
        SCOPED_TRACE(key.toStdString());
        tk::Element* disc = mtest::window::byKey(window->host, key);
        // Fatal checks from here on, since each later step reads what the one before it found.
        ASSERT_TRUE(disc);
        const std::optional<QRectF> at = window->host.binding().rectOf(*disc);
        ASSERT_TRUE(at);
        const QPointF c = at->center();
        // The disc's own ground, inside its ring and below the digits.
        const QColor ground = img.pixelColor(QPoint(int(c.x()), int(c.y() + inside)));
        double sum = 0, count = 0;
        // The box scanned is 4 px wider on each side than the circle; the distance test below does
        // the limiting.
        for (int y = int(c.y() - inside); y <= int(c.y() + inside); ++y)
            for (int x = int(c.x() - inside - 4); x <= int(c.x() + inside + 4); ++x) {
                // A pixel's middle lies half a pixel from its corner, so 0.5 is added both here
                // and in the sum. Everything beyond the radius is skipped, which keeps the disc's
                // ring out of the average.
                if (std::hypot(x + 0.5 - c.x(), y + 0.5 - c.y()) > inside) continue;
                const QColor p = img.pixelColor(x, y);
                // Adds up the differences of the three channels: 30 in each makes 90 and counts as
                // ink, 29 in each makes 87 and is skipped. Faint edge pixels and small shifts of
                // the ground thus have no say.
                if (std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) + std::abs(p.blue() - ground.blue()) < 90) continue;
                // Every ink pixel weighs the same, so the mean is the middle of the ink: pixels 44
                // and 45 give (44.5 + 45.5) / 2 = 45.
                sum += x + 0.5;
                ++count;
            }
        // Also keeps the division below from dividing by zero when no ink was found.
        ASSERT_GT(count, 3) << "the digits are drawn";
        // Only the horizontal position is tested. The 2 px of play allow for digits whose ink is
        // uneven, such as a 1 or a 4.
        EXPECT_NEAR(sum / count, c.x(), 2.0) << "the digits stand in the middle";
    }
    // Declared before the window so that it is destroyed after it: the window runs on this rig's
    // clock and its harness.
    Rig r;
    std::unique_ptr<mtest::offscreen::Page> window;
};

// The "1" in the legend's step circles stands in the middle of its circle,
// in either direction, not against the circle's edge.
TEST_F(WiringScreenRenders, TheLegendsStepDigitsStandInTheMiddleOfTheirCircles) {
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        DigitPage page(lang, "wir-legend");
        const QImage img = page.window->picture();
        // The radius of 7 px is smaller than the 9 px used for the socket's pins; it has to hold
        // the digit yet stay inside the ring.
        for (const char* key : {"wir-legend-step", "wir-legend-other"}) page.expectCentred(img, QString::fromLatin1(key), 7);
    }
}

// The socket's pin numbers, one digit or two, stand in the middle of their
// discs in either direction.
TEST_F(WiringScreenRenders, TheSocketsPinNumbersStandInTheMiddleOfTheirDiscs) {
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        DigitPage page(lang, "wir-tab-socket");
        const QImage img = page.window->picture();
        // Saved next to the test program for looking at; no check reads it back.
        img.save(QStringLiteral("%1/wiring-socket-900x600-%2.png").arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(lang)));
        // Three pins with one digit and one with two, as a wider number could sit differently in
        // its disc.
        for (const int pin : {1, 4, 9, 14}) page.expectCentred(img, QStringLiteral("wir-pin-%1").arg(pin), 9);
    }
}

}  // namespace wiring_screen_test
