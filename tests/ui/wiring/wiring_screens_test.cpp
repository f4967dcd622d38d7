// The circuits, procedures and car diagrams screens: what the lists show for
// a code, a search or a car, the circuit page's step marks, the button beside
// a fault code, the kind page's ticks, a book that fails to load, the
// diagrams page and its viewer against the scripted service, and renders in
// English and Arabic written next to the test program.
#include "lib/core/look/look.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/wiring/book_text.h"
#include "lib/core/wiring/circuit_book.h"
#include "lib/core/wiring/procedure_book.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/wiring/car_diagrams_screen.h"
#include "lib/ui/wiring/circuit_picture.h"
#include "lib/ui/wiring/circuits_screen.h"
#include "lib/ui/wiring/procedures_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/test_paths.h"
#include "tests/ui/kit/app_frame.h"
#include "toolkit/animation/controller.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester.h"

#include <QThread>
#include <gtest/gtest.h>

namespace wiring_screens_test {

using namespace tk::testing;
using mer::wiring::CircuitBook;
using mer::wiring::ProcedureBook;

// The tests read the book files in the source tree, so a change to a shipped book can break
// expectations here that name its keys, codes or counts.
std::shared_ptr<rt::FolderAssetSource> shippedAssets() {
    return std::make_shared<rt::FolderAssetSource>(mtest::sourcePath(QStringLiteral("assets")));
}

// Each language's table is looked up on first use and kept until the program ends. The map owns
// the tables through pointers and none is erased, so a returned reference stays good while other
// languages are added.
const mer::AppLocalizations& texts(const char* lang) {
    static std::map<std::string, std::unique_ptr<mer::AppLocalizations>> tables;
    auto& t = tables[lang];
    if (!t) t = mer::lookupAppLocalizations(QString::fromLatin1(lang));
    return *t;
}
const mer::AppLocalizations& en() { return texts("en"); }

// A screen under a started controller, in a language.
struct Rig {
    // The language goes to the tester's options, while the tester's clock goes to the harness, so
    // both run on the same time.
    explicit Rig(const char* lang = "en") : t(mer::kit_test::appOptions(lang)), h(t.clock()) {
        // The source is set outside the rig's own state. A test that wants another source must set
        // it after building the rig and before show(), or this line puts the shipped one back.
        mer::wiring::setBookAssets(shippedAssets());
    }
    void show(tk::WidgetPtr screen) {
        // Starting is skipped when a controller is already there, so a test may start the harness
        // itself first or call show() again.
        if (!h.app) h.start();
        mer::kit_test::mountApp(t, h, std::move(screen));
        settle();
    }
    // Book loads run on a worker thread: give them real time to come back.
    void settle() {
        // There is no early exit: 100 rounds with a 5 ms sleep take at least half a second of real
        // time, and pump 2 seconds of test time. The sleep lets the worker thread run,
        // processEvents delivers what it posted back, and the pump rebuilds the screen from it.
        for (int i = 0; i < 100; ++i) {
            QThread::msleep(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            t.pump(rt::milliseconds(20));
        }
        // Runs only after the loop, so that animations started by a book arriving late are
        // finished too.
        t.pumpAndSettle();
    }
    // t must stay declared before h. Members are built in the order of declaration, and h's
    // constructor takes t.clock(); the other way round it would use a tester that does not exist
    // yet.
    WidgetTester t;
    mtest::AppHarness h;
};

// Loads the English book before each test, so that tests can take the expected groups, circuits
// and notes from the book itself instead of repeating them.
class CircuitsScreens : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the load on the next line, which needs a source to read from.
        mer::wiring::setBookAssets(shippedAssets());
        book = rt::waitFor(CircuitBook::load(QStringLiteral("en")));
    }
    // Leaves no source behind, so a later test cannot pass by leaning on this one's.
    void TearDown() override { mer::wiring::setBookAssets(nullptr); }
    CircuitBook::Ptr book;
};

TEST_F(CircuitsScreens, ListGroupsSearchAndCodes) {
    Rig r;
    r.show(mer::CircuitsScreen());
    EXPECT_TRUE(r.t.exists(find::text(en().cirTitle())));
    EXPECT_TRUE(r.t.exists(find::byKey("cir-search")));
    // Goes through what the book holds, so a group or circuit added to it is checked without
    // touching this test. The key is streamed into the failure message, since the line number
    // alone would not tell which one is absent.
    for (const QString& g : book->groups()) EXPECT_TRUE(r.t.exists(find::byKey(QStringLiteral("cir-group-") + g))) << g.toStdString();
    for (const auto& c : book->circuits()) EXPECT_TRUE(r.t.exists(find::byKey(QStringLiteral("cir-") + c.key))) << c.key.toStdString();
    // A code typed with a space and a dash gives that code's circuits.
    r.t.enterText(find::byKey("cir-search"), QStringLiteral(" p0-117 "));
    // Typed text shows in the list only after a frame is built, so each search is followed by a
    // pump before anything is checked.
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("cir-sensor_2wire")));
    EXPECT_FALSE(r.t.exists(find::byKey("cir-injector")));
    // A group with nothing to show for the code loses its heading as well, not just its circuits.
    EXPECT_FALSE(r.t.exists(find::byKey("cir-group-air")));
    // This is no fault code, so it goes through the search by words.
    r.t.enterText(find::byKey("cir-search"), QStringLiteral("injector"));
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("cir-injector")));
    EXPECT_FALSE(r.t.exists(find::byKey("cir-ground")));
    r.t.enterText(find::byKey("cir-search"), QStringLiteral("zzzz"));
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("cir-none")));
    // An emptied field must bring the full list back. The air group is a good witness, because the
    // code search above had removed it.
    r.t.enterText(find::byKey("cir-search"), QString());
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("cir-group-air")));
}

// Covers three kinds of code: one that reads well but has no circuit, one that cannot be read, and
// one with two circuits. Each case has its own block, so its rig is gone before the next is built.
TEST_F(CircuitsScreens, ForACode) {
    {
        Rig r;
        r.show(mer::CircuitsScreen({.code = QStringLiteral("B2999")}));
        EXPECT_TRUE(r.t.exists(find::text(en().cirForCode(mer::ltrIsolate(QStringLiteral("B2999"))))));
        // With a readable code the list is already narrowed, so there is no search field. B2999
        // has no circuit, which gives the empty notice rather than the full list.
        EXPECT_FALSE(r.t.exists(find::byKey("cir-search")));
        EXPECT_TRUE(r.t.exists(find::byKey("cir-none")));
    }
    {
        Rig r;  // unreadable: as without a code
        r.show(mer::CircuitsScreen({.code = QStringLiteral("hello")}));
        EXPECT_TRUE(r.t.exists(find::text(en().cirTitle())));
        EXPECT_TRUE(r.t.exists(find::byKey("cir-search")));
    }
    {
        Rig r;  // P0561 is covered by two circuits: the list for the code
        // The code is in lower case on purpose: it must find the same circuits as P0561.
        r.show(mer::CircuitsScreen({.code = QStringLiteral("p0561")}));
        EXPECT_TRUE(r.t.exists(find::byKey("cir-feed_fused")));
        EXPECT_TRUE(r.t.exists(find::byKey("cir-ground")));
        EXPECT_FALSE(r.t.exists(find::byKey("cir-injector")));
    }
}

// The three buttons stand for one circuit, two circuits and none. Where a button leads depends on
// that number: straight to the page for one, to the list for more.
TEST_F(CircuitsScreens, ButtonOpensOneCircuitOrTheList) {
    Rig r;
    r.show(tk::Scaffold({.body = tk::Column({.children = {mer::CircuitButton(QStringLiteral("p0117")), mer::CircuitButton(QStringLiteral("P0561")),
                                                          mer::CircuitButton(QStringLiteral("B2999"))}})}));
    // The key keeps the code as it was passed in, lower case included, although the lookup does
    // not depend on case.
    EXPECT_TRUE(r.t.exists(find::byKey("cir-btn-p0117")));
    EXPECT_TRUE(r.t.exists(find::byKey("cir-btn-P0561")));
    // No circuit covers this code, so the button is left out instead of leading to an empty list.
    EXPECT_FALSE(r.t.exists(find::byKey("cir-btn-B2999")));
    r.t.tap(find::byKey("cir-btn-p0117"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("cir-circuit-page")));
    // The circuit page covers the buttons, so it has to be closed and settled before the second
    // one can be tapped.
    r.t.back();
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("cir-btn-P0561"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("cir-page")));
    EXPECT_TRUE(r.t.exists(find::byKey("cir-feed_fused")));
}

TEST_F(CircuitsScreens, CircuitPageMarksLegendAndSafety) {
    Rig r;
    // The lookup gives a pointer. The check after it ends the test if the key has gone from the
    // book, before c->steps is read.
    const auto* c = (*book)[QStringLiteral("can_pair")];
    ASSERT_NE(c, nullptr);
    r.show(mer::CircuitScreen(c, book));
    // The total comes from the book, so steps may be added or removed there, as long as at least
    // three remain: the test taps steps 0, 1 and 2.
    const QString total = QString::number(c->steps.size());
    // Reads the text afresh on each call, so it must follow a pump to see the last tap.
    const auto counter = [&] { return r.t.text(find::byKey("cir-done")); };
    EXPECT_EQ(counter(), mer::ltrIsolate(QStringLiteral("0/") + total));
    // Ticking twice leaves the step unmarked.
    r.t.tap(find::byKey("cir-ok-0"));
    r.t.pump();
    EXPECT_EQ(r.t.selected(find::byKey("cir-ok-0")), true);
    EXPECT_EQ(counter(), mer::ltrIsolate(QStringLiteral("1/") + total));
    r.t.tap(find::byKey("cir-ok-0"));
    r.t.pump();
    EXPECT_EQ(counter(), mer::ltrIsolate(QStringLiteral("0/") + total));
    // The if-not line after a tick: marked not right, the tick cleared; both kinds count.
    r.t.tap(find::byKey("cir-ok-1"));
    r.t.pump();
    r.t.tap(find::byKey("cir-not-1"));
    r.t.pump();
    // The two marks of a step exclude each other, so "not right" takes the place of the tick.
    EXPECT_EQ(r.t.selected(find::byKey("cir-ok-1")), false);
    r.t.tap(find::byKey("cir-not-2"));
    r.t.pump();
    // Three taps came before this: ok-1, not-1 and not-2. The second replaced the first, so two
    // steps are marked and the counter says 2, not 3.
    EXPECT_EQ(counter(), mer::ltrIsolate(QStringLiteral("2/") + total));
    // The book's "always" notes stand in the safety card even without own notes.
    EXPECT_TRUE(c->safety.isEmpty());
    // The circuit has no notes of its own, as the line above makes sure, so what the card shows
    // here must come from the book.
    for (const QString& note : book->always()) EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("cir-safety"), find::text(note))));
    // Each role once in the legend.
    EXPECT_EQ(r.t.count(find::byKey("cir-legend-canh")), 1);
    EXPECT_TRUE(r.t.exists(find::byKey("cir-legend-gnd")));
    EXPECT_TRUE(r.t.exists(find::byKey("cir-picture")));
}

TEST_F(CircuitsScreens, PictureLabelKeepsArabicCommasOnlyInArabicScript) {
    // The fixture holds only the English book, so the Arabic one is loaded here. Both languages
    // then describe the same circuit, injector.
    const auto ar = rt::waitFor(CircuitBook::load(QStringLiteral("ar")));
    const auto& l = texts("ar");
    const auto* c = (*ar)[QStringLiteral("injector")];
    const QString label = mer::circuitPictureLabel(l, *ar, *c, QStringLiteral("ar"));
    // U+060C is the Arabic comma.
    EXPECT_TRUE(label.contains(QChar(0x060C)));
    EXPECT_TRUE(label.startsWith(l.cirPicture(c->name)));
    const QString english = mer::circuitPictureLabel(en(), *book, *(*book)[QStringLiteral("injector")], QStringLiteral("en"));
    EXPECT_FALSE(english.contains(QChar(0x060C)));
    // U+2066 and U+2069 open and close a left-to-right isolate, so this looks for an isolated
    // number 1 followed by a colon and a space.
    EXPECT_TRUE(english.contains(QStringLiteral("\u20661\u2069: ")));
}

TEST_F(CircuitsScreens, ABookThatFailsShowsARetry) {
    // SetUp has just loaded a book. Kept books are dropped so that the screen has to read the
    // source again and meets the broken one.
    CircuitBook::dropKeptForTests();
    Rig r("fr");
    // Must follow the rig, whose constructor sets the shipped assets. "{bad" is not valid JSON, so
    // the file is found but cannot be parsed.
    mer::wiring::setBookAssets(std::make_shared<rt::MemoryAssetSource>(std::map<QString, QByteArray>{{QStringLiteral("circuits/circuits.json"), "{bad"}}));
    r.show(mer::CircuitsScreen());
    EXPECT_TRUE(r.t.exists(find::byKey("cir-book-failed")));
    // The waiting notice must give way to the failure, not stay beside it.
    EXPECT_FALSE(r.t.exists(find::byKey("cir-book-wait")));
    // The source is mended before the tap, so the retry can succeed only by loading again; a
    // remembered failure would leave the notice up.
    mer::wiring::setBookAssets(shippedAssets());
    r.t.tap(find::byKey("cir-book-retry"));
    // A pump alone is not enough here: the new load runs on the worker thread and needs real time.
    r.settle();
    EXPECT_FALSE(r.t.exists(find::byKey("cir-book-failed")));
    EXPECT_TRUE(r.t.exists(find::byKey("cir-ground")));
}

// ---- procedures

class ProceduresScreens : public ::testing::Test {
protected:
    void SetUp() override {
        mer::wiring::setBookAssets(shippedAssets());
        // Needs the source set on the line before, as with the circuits.
        book = rt::waitFor(ProcedureBook::load(QStringLiteral("en")));
    }
    void TearDown() override { mer::wiring::setBookAssets(nullptr); }
    ProcedureBook::Ptr book;
};

TEST_F(ProceduresScreens, NoCarGeneralCardsAndSearch) {
    Rig r;
    r.show(mer::ProceduresScreen());
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("pr-car"), find::text(en().prNoCar()))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("pr-car"), find::text(en().prPickCar()))));
    for (const auto& k : book->kinds) {
        EXPECT_TRUE(r.t.exists(find::byKey(QStringLiteral("pr-kind-") + k.key))) << k.key.toStdString();
        // Without a car nothing can be matched by make or year, so each kind's card carries the
        // general level.
        EXPECT_TRUE(r.t.exists(find::descendant(find::byKey(QStringLiteral("pr-kind-") + k.key), find::text(en().prLevelGeneral()))));
    }
    EXPECT_TRUE(r.t.text(find::byKey("pr-certainty")).contains(en().prSafety()));
    // Blanks only: the cards, no clear button.
    r.t.enterText(find::byKey("pr-find"), QStringLiteral("   "));
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("pr-kind-tpms")));
    // Three blanks count as an empty search, so there is nothing to clear and the cards stay.
    EXPECT_FALSE(r.t.exists(find::byKey("pr-find-clear")));
    r.t.enterText(find::byKey("pr-find"), QStringLiteral("  tyre  "));
    r.t.pump();
    // The blanks around the word are ignored. Results have their own "pr-hit-" keys, which lets
    // the next line check that they replace the cards instead of joining them.
    EXPECT_TRUE(r.t.exists(find::byKey("pr-hit-tpms")));
    EXPECT_FALSE(r.t.exists(find::byKey("pr-kind-tpms")));
    r.t.enterText(find::byKey("pr-find"), QStringLiteral("qqqq"));
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("pr-nothing")));
    // Clearing by the button must have the same effect as an empty field: the cards return.
    r.t.tap(find::byKey("pr-find-clear"));
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("pr-kind-tpms")));
}

TEST_F(ProceduresScreens, KindPagesAndTheInitialKind) {
    Rig r;
    // Naming a kind opens its page at once, with the list beneath it; the back step further down
    // relies on that list being there.
    r.show(mer::ProceduresScreen({.kind = QStringLiteral("srs")}));
    EXPECT_TRUE(r.t.exists(find::byKey("pr-kind-page")));
    EXPECT_TRUE(r.t.exists(find::byKey("pr-cautions")));
    EXPECT_TRUE(r.t.exists(find::byKey("pr-ways")));
    EXPECT_FALSE(r.t.exists(find::byKey("pr-none")));  // never for airbags
    r.t.back();
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("pr-kind-epb"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("pr-cautions")));
    // This kind does show the notice that the airbag page above must not have.
    EXPECT_TRUE(r.t.exists(find::byKey("pr-none")));
    EXPECT_TRUE(r.t.exists(find::text(en().prLevelGeneral())));
}

TEST_F(ProceduresScreens, EntryStepsTickAndSources) {
    // An invented book with one entry, to see an entry card at work.
    const QByteArray text = R"({"texts": {"en": ["Kind", "Short", "What", "When", "Skipped", "Step one", "Step two", "Step three", "Title"]},
      "drafts": [], "near": 2,
      "kinds": [{"key": "windows", "name": 0, "short": 1, "what": 2, "when": 3, "skipped": 4, "skip": [], "tools": [], "cautions": [], "ways": []}],
      "entries": [{"id": "e1", "kind": "windows", "basis": "manual", "makes": ["mk"], "models": ["m1"], "years": [2016, 2019],
                   "cautions": [], "steps": [5, 6, 7], "sources": ["https://www.example.org/page", "not an address"], "tool": false, "variant": 8}]})";
    // Numbers in the kinds and entries are positions in the "texts" list, counted from 0: steps 5,
    // 6 and 7 are "Step one" to "Step three", and variant 8 is "Title".
    const auto invented = ProcedureBook::parse(text, QStringLiteral("en"));
    // The car's years end in 2014 and the entry's begin in 2016. That gap of 2 equals the book's
    // "near" of 2, so the entry is offered as near and not as an exact match.
    mer::wiring::ProcedureCar car{.make = QStringLiteral("mk"), .model = QStringLiteral("m1"), .yearFrom = 2013, .yearTo = 2014, .powertrain = QStringLiteral("ice")};
    const auto offers = invented->offer(car);
    ASSERT_EQ(offers[0].level, QStringLiteral("near"));
    Rig r;
    r.show(mer::ProcedureKindScreen(invented, car, QStringLiteral("My car"), offers[0]));
    const auto count = [&] { return r.t.text(find::byKey("pr-count-e1")); };
    EXPECT_EQ(count(), en().prStepsDone(mer::ltrIsolate(QStringLiteral("0")), mer::ltrIsolate(QStringLiteral("3"))));
    // Steps are counted from 0 in the keys, so this is the second of the three. Ticking it out of
    // order must work, and a second tap takes the tick away.
    r.t.tap(find::byKey("pr-step-e1-1"));
    r.t.pump();
    EXPECT_EQ(count(), en().prStepsDone(mer::ltrIsolate(QStringLiteral("1")), mer::ltrIsolate(QStringLiteral("3"))));
    r.t.tap(find::byKey("pr-step-e1-1"));
    r.t.pump();
    EXPECT_EQ(count(), en().prStepsDone(mer::ltrIsolate(QStringLiteral("0")), mer::ltrIsolate(QStringLiteral("3"))));
    // The line names the entry's own years, 2016 and 2019, not the car's, so the reader sees which
    // cars the steps were written for.
    EXPECT_TRUE(r.t.exists(find::text(en().prOtherYears(mer::ltrIsolate(QStringLiteral("2016")), mer::ltrIsolate(QStringLiteral("2019"))))));
    EXPECT_EQ(r.t.text(find::byKey("pr-level")), QStringLiteral("My car · ") + en().prLevelNear());
    EXPECT_EQ(mer::procedureSourceLabel(QStringLiteral("https://www.example.org/page")), QStringLiteral("example.org"));
    EXPECT_EQ(mer::procedureSourceLabel(QStringLiteral("not an address")), QStringLiteral("not an address"));
    // The second source, the one that is no address, still gets its line on the card.
    EXPECT_TRUE(r.t.exists(find::byKey("pr-src-e1-1")));
}

TEST_F(ProceduresScreens, ModelYearsAndNames) {
    const mer::CatalogBundle bundle = mer::CatalogBundle::fromJson(rt::Json::parse(R"({
      "makes": [{"id": "mk", "names": {"en": "Maker"}}], "models": [{"id": "m1", "makeId": "mk", "names": {"en": "One"}}],
      "variants": [{"id": "a", "modelId": "m1", "yearFrom": 2014, "yearTo": 2016},
                   {"id": "b", "modelId": "m1", "yearFrom": 2016, "yearTo": 2019, "powertrain": "hev"},
                   {"id": "c", "modelId": "m1", "yearFrom": 2021}, {"id": "d", "modelId": "m1"}]})"));
    // Years come newest first and once each, though a and b both cover 2016. No variant covers
    // 2020, so it is left out; c has no end and gives just 2021; 1990 is what d, with no years at
    // all, adds.
    EXPECT_EQ(mer::procedureModelYears(bundle, QStringLiteral("m1")),
              (std::vector<qint64>{2021, 2019, 2018, 2017, 2016, 2015, 2014, 1990}));
    const auto* model = bundle.model(QStringLiteral("m1"));
    const auto named = mer::procedureCarNamed(bundle, *model, 2016, QStringLiteral("en"));
    EXPECT_EQ(named.name, QStringLiteral("Maker One ") + mer::ltrIsolate(QStringLiteral("2016")));
    // That variant is a, which names no powertrain, so "ice" is the value used when none is given.
    EXPECT_EQ(named.car.powertrain, QStringLiteral("ice"));  // the first variant covering 2016
    // Only b covers 2018, so its "hev" is taken.
    EXPECT_EQ(mer::procedureCarNamed(bundle, *model, 2018, QStringLiteral("en")).car.powertrain, QStringLiteral("hev"));
    // Without a year the name ends after the model, and the car carries no years to match
    // procedures by.
    const auto unknown = mer::procedureCarNamed(bundle, *model, std::nullopt, QStringLiteral("en"));
    EXPECT_EQ(unknown.name, QStringLiteral("Maker One"));
    EXPECT_FALSE(unknown.car.yearFrom.has_value());
}

// ---- car diagrams

TEST(CarDiagramsScreens, ReadingTheAnswer) {
    using mer::wiring::CarDiagrams;
    const auto a = CarDiagrams::of(rt::Json::parse(R"({"data": [
        {"id": 1, "kind": "mechanical", "title": "Engine", "files": [{"url": "/f/1.pdf", "mime": "application/pdf"}, {"url": 5}]},
        {"id": 2.7, "kind": "other", "title": "Body", "refYear": 2012, "note": "  ", "source": " shop ", "forShops": true},
        {"id": "3", "title": "String id"}, {"id": 4}], "shopsOnly": 5000})"));
    // Four items go in and two come out: the third has a string for an id and the fourth has no
    // title. The size is asserted because the lines below index into the list.
    ASSERT_EQ(a.diagrams.size(), 2u);
    // The second file's url is a number, so that file is dropped while its diagram stays.
    EXPECT_EQ(a.diagrams[0].files.size(), 1u);
    // A fraction is cut off, not rounded: 2.7 becomes 2.
    EXPECT_EQ(a.diagrams[1].id, 2);
    // A kind that is not known falls back to electrical, so the diagram still has a tab to appear
    // on.
    EXPECT_EQ(a.diagrams[1].kind, QStringLiteral("electrical"));
    // A note of blanks counts as no note, while the source below is kept with its blanks trimmed.
    EXPECT_FALSE(a.diagrams[1].note.has_value());
    EXPECT_EQ(a.diagrams[1].source, QStringLiteral("shop"));
    EXPECT_TRUE(a.diagrams[1].forShops);
    // The count is held between 0 and 999: 5000 becomes 999 here, and -3 becomes 0 further down.
    EXPECT_EQ(a.shopsOnly, 999);
    // Numbers out of range are no id and no year.
    const auto big = CarDiagrams::of(rt::Json::parse(R"({"data": [
        {"id": 1e300, "title": "Huge"}, {"id": 9223372036854775808, "title": "Past the range"},
        {"id": -1e19, "title": "Below the range"}, {"id": 5, "title": "Far year", "refYear": -1e300},
        {"id": 6, "title": "Late year", "refYear": 18446744073709551615}, {"id": 7, "title": "Real year", "refYear": 2012.9}]})"));
    // 9223372036854775808 is one more than a signed 64-bit integer can hold, and converting such a
    // double is undefined in C++, so the range has to be checked first. A bad id drops the whole
    // diagram, a bad year only the year, which leaves ids 5, 6 and 7.
    ASSERT_EQ(big.diagrams.size(), 3u);
    EXPECT_EQ(big.diagrams[0].id, 5);
    EXPECT_FALSE(big.diagrams[0].refYear.has_value());
    EXPECT_FALSE(big.diagrams[1].refYear.has_value());
    EXPECT_EQ(big.diagrams[2].refYear, 2012);
    // An object where the list should be must not stop the count from being read.
    EXPECT_EQ(CarDiagrams::of(rt::Json::parse(R"({"data": {}, "shopsOnly": -3})")).shopsOnly, 0);
    EXPECT_TRUE(CarDiagrams::of(rt::Json::array()).diagrams.empty());
    const auto& l = en();
    // 410 and 403 both read as an expired link, while 429 and 503 read as trouble at the service.
    // A request that got no answer asks the user to go online.
    EXPECT_EQ(mer::carDiagramFailureText(l, std::make_exception_ptr(mer::ApiException(410, QStringLiteral("gone")))), l.dgExpired());
    EXPECT_EQ(mer::carDiagramFailureText(l, std::make_exception_ptr(mer::ApiException(403, QStringLiteral("forbidden")))), l.dgExpired());
    EXPECT_EQ(mer::carDiagramFailureText(l, std::make_exception_ptr(mer::ApiException(429, QStringLiteral("rate_limited")))), l.errServer());
    EXPECT_EQ(mer::carDiagramFailureText(l, std::make_exception_ptr(mer::ApiException(503, QStringLiteral("server_error")))), l.errServer());
    EXPECT_EQ(mer::carDiagramFailureText(l, std::make_exception_ptr(mer::NetworkException(QStringLiteral("timeout")))), l.shareCarNeedsOnline());
}

TEST(CarDiagramsScreens, TabsCardsAndTheRetry) {
    Rig r;
    int calls = 0;
    QString query;
    // Answers the first request with 503 and later ones with the list, so the retry has something
    // to recover from. If the page asked twice by itself, the second answer would hide the problem
    // notice this test waits for.
    r.h.service.routes["GET /catalog/diagrams"] = [&](const rt::HttpRequest& req) {
        ++calls;
        query = req.url.query();
        if (calls == 1) return mtest::FakeAnswer::json(503, {{"error", {{"code", "server_error"}}}});
        return mtest::FakeAnswer::json(200, rt::Json::parse(R"({"data": [
            {"id": 1, "kind": "electrical", "title": "Wiring", "files": [{"url": "/a.png", "mime": "image/png"},
               {"url": "/b.pdf", "mime": "application/pdf"}, {"url": "/c.png", "mime": "image/png"}]},
            {"id": 2, "kind": "mechanical", "title": "Engine", "files": []},
            {"id": 3, "kind": "mechanical", "title": "Gearbox", "files": [], "forShops": true}], "shopsOnly": 3})"));
    };
    // Going through the route's page also checks that its model and year reach the request.
    r.show(mer::routePage(mer::CarDiagramsPage{.modelId = QStringLiteral("m1"), .year = 2015}));
    EXPECT_TRUE(query.contains(QStringLiteral("model=m1")));
    EXPECT_TRUE(query.contains(QStringLiteral("year=2015")));
    EXPECT_TRUE(r.t.exists(find::byKey("dg-problem")));
    // The page does not try again by itself; the tap sends the second request, and settle() gives
    // its answer time to arrive.
    r.t.tap(find::byKey("dg-retry"));
    r.settle();
    EXPECT_FALSE(r.t.exists(find::byKey("dg-problem")));
    EXPECT_TRUE(r.t.exists(find::byKey("dg-tab-electrical")));
    EXPECT_TRUE(r.t.exists(find::byKey("dg-tab-mechanical")));
    EXPECT_TRUE(r.t.exists(find::byKey("dg-shops-only")));
    EXPECT_FALSE(r.t.exists(find::byKey("dg-empty")));
    // Images are numbered among the images alone. The files are image, PDF, image, so the third
    // one, at position 2, is "2" and not "3".
    EXPECT_EQ(r.t.text(find::byKey("dg-file-1-0")), en().dgImage(QStringLiteral("1")));
    EXPECT_EQ(r.t.text(find::byKey("dg-file-1-1")), en().dgOpenPdf());
    EXPECT_EQ(r.t.text(find::byKey("dg-file-1-2")), en().dgImage(QStringLiteral("2")));
    // Cards on a tab that is not open may be built but offstage. Counting those in keeps these
    // checks free of which tab is showing; diagram 3 is a mechanical one.
    EXPECT_TRUE(r.t.exists(find::byKey("dg-check-1").includingOffstage()));
    EXPECT_TRUE(r.t.exists(find::byKey("dg-shops-3").includingOffstage()));
}

TEST(CarDiagramsScreens, ViewerShowsPdfOrExpiredLink) {
    Rig r;
    // The answer begins with the PDF signature although the viewer is told image/png. It must show
    // the PDF view all the same, so the declared type alone does not decide.
    r.h.service.routes["GET /b.pdf"] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::status(200, QByteArray("%PDF-1.4 nothing more")); };
    r.show(mer::CarDiagramViewer(QStringLiteral("Wiring"), {QStringLiteral("/b.pdf"), QStringLiteral("image/png")}));
    r.settle();
    EXPECT_TRUE(r.t.exists(find::byKey("dg-pdf")));
    Rig gone;
    // A 410 for the file itself must give the same expired text that carDiagramFailureText gives
    // for that status.
    gone.h.service.routes["GET /gone.png"] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(410, rt::Json::object()); };
    gone.show(mer::CarDiagramViewer(QStringLiteral("Old"), {QStringLiteral("/gone.png"), QStringLiteral("image/png")}));
    gone.settle();
    EXPECT_EQ(gone.t.text(find::byKey("dg-viewer-error")), en().dgExpired());
}

// ---- renders to look at

class WiringRenders : public ::testing::Test {
protected:
    // Being a member, it is in place before SetUp runs and until after TearDown, so no page is
    // drawn halfway through a movement.
    tk::testing::ReducedMotion still_;  // every animation at its end
    void SetUp() override {
        mer::wiring::setBookAssets(shippedAssets());
    }
    void TearDown() override {
        mer::wiring::setBookAssets(nullptr);
    }
};

TEST_F(WiringRenders, CircuitsAndProcedures) {
    // The width and height of the page, which also go into the path of the picture.
    const QSize size(420, 900);
    for (const char* lang : {"en", "ar"}) {
        const auto book = rt::waitFor(CircuitBook::load(QString::fromLatin1(lang)));
        const auto procedures = rt::waitFor(ProcedureBook::load(QString::fromLatin1(lang)));
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        // A pointer from the book, so book has to live as long as the pages that use it, which is
        // to the end of this language's round.
        const auto* injector = (*book)[QStringLiteral("injector")];
        ASSERT_TRUE(injector);
        // Each page with a title, or the name the book gives it.
        const auto pages = std::vector<mtest::offscreen::Shot>{
            {"wiring-circuits", mer::CircuitsScreen(), {l->cirTitle()}},
            {"wiring-circuit-page", mer::CircuitScreen(injector, book), {injector->name}},
            {"wiring-procedures", mer::ProceduresScreen(), {l->prTitle(), l->prPickCar()}},
            {"wiring-procedure-kind", mer::ProcedureKindScreen(procedures, {}, std::nullopt, procedures->offer({})[0]), {l->prCautions()}}};
        for (const auto& [name, page, words] : pages) {
            // Each page gets a fresh rig, so no state carries over from one picture to the next.
            Rig r(lang);
            // show() is not used here, because the page goes into an offscreen window instead of
            // the tester, so the controller is started by hand.
            r.h.start();
            const mer::MerStyle style;
            // Palette, brightness and theme mode are all fixed to light, so the pictures do not
            // follow the settings of the machine.
            const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
            tk::WidgetPtr root = r.h.wrap(tk::App({.home = page,
                                                   .theme = theme,
                                                   .themeMode = tk::ThemeMode::light,
                                                   .locale = tk::Locale{QString::fromLatin1(lang)},
                                                   .localizationsDelegates = mer::appDelegates()}));
            // The window runs on the tester's clock, the same one the harness was given.
            mtest::offscreen::Page window(std::move(root), size, r.t.clock());
            // The path is made from name, size and language, which tells the English and Arabic
            // pictures of a page apart.
            mtest::offscreen::saveShowing(window.host, window.picture(), mtest::offscreen::sizedPath(QString::fromLatin1(name), size, lang), words);
        }
    }
}

}  // namespace wiring_screens_test
