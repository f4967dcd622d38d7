// The training screens over a started controller: the chapters, the search
// and its limits, a book that cannot be read, the films from the scripted
// service with their watched marks and the link opener, the chapter page,
// which page a feature opens, and renders in English and Arabic written next
// to the test program.
#include "lib/core/look/look.h"
#include "lib/core/training/training_desk.h"
#include "lib/core/wiring/book_text.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/training/training_parts.h"
#include "lib/ui/training/training_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/test_paths.h"
#include "tests/ui/kit/app_frame.h"
#include "toolkit/animation/controller.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester.h"

#include <QThread>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace training_screens_test {

using namespace tk::testing;
using mer::TrainingFacts;
using mer::TrainingTarget;

// Reads the book from the assets folder of the source tree, so tests using it run against the real
// training texts, not a copy. Each call makes a new source.
std::shared_ptr<rt::FolderAssetSource> shippedAssets() {
    return std::make_shared<rt::FolderAssetSource>(mtest::sourcePath(QStringLiteral("assets")));
}

// Keeps one table for each language for the whole run. The map is keyed by std::string, so the
// text of the name counts and not its pointer, and the tables are never dropped, so a returned
// reference stays good.
const mer::AppLocalizations& texts(const char* lang) {
    static std::map<std::string, std::unique_ptr<mer::AppLocalizations>> tables;
    auto& t = tables[lang];
    if (!t) t = mer::lookupAppLocalizations(QString::fromLatin1(lang));
    return *t;
}
const mer::AppLocalizations& en() { return texts("en"); }

// The entries differ on purpose. "all" carries app=0 and a language in its query, "read" has a
// length, "log" is plain http with no length, and "bad" is neither http nor https and so must not
// show.
const char* const kFilms = R"({
 "full": {"key": "all", "title": "The whole program", "watch": "https://films.example/all?lang=en&app=0", "seconds": 300},
 "parts": [
  {"key": "read", "title": "Reading the car", "watch": "https://films.example/read", "seconds": 95},
  {"key": "log", "title": "The car log", "watch": "http://films.example/log"},
  {"key": "bad", "title": "Not a web address", "watch": "ftp://films.example/bad"}
 ]})";

// The training screen under a started controller with its features, in a
// language, with the recording platform fakes.
struct Rig {
    // The book source is global, so the constructor sets it for every Rig. A test that wants
    // another book has to replace it after building the Rig and before show(). The features flag
    // must also be set before h.start().
    explicit Rig(const char* lang = "en") : t(mer::kit_test::appOptions(lang)), h(t.clock()) {
        mer::wiring::setBookAssets(shippedAssets());
        h.withFeatures = true;
    }
    // Takes the global source away again so that the next test does not inherit this one's book.
    // Code that loads a book after a Rig has gone must set a source first.
    ~Rig() { mer::wiring::setBookAssets(nullptr); }
    // Call this before show(), so that the route is there when the controller starts. The body is
    // parsed once and the document is captured by value. The handler ignores the request, so any
    // language gets the same films.
    void films(const char* body = kFilms) {
        const rt::Json doc = rt::parseJson(std::string_view(body));
        h.service.routes[QStringLiteral("GET /training")] = [doc](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, doc); };
    }
    // Starts the controller only if the test has not done so. Stored texts, service routes and
    // book assets prepared before this call are therefore in place from the start, and the screen
    // comes back already settled.
    void show(tk::WidgetPtr screen) {
        if (!h.app) h.start();
        mer::kit_test::mountApp(t, h, std::move(screen), fakes->services());
        settle();
    }
    // Books are read on a worker thread: give the read real time to come back.
    void settle() {
        // Each round sleeps 5 ms of real time, lets Qt deliver what the worker posted, then moves
        // the test clock by 20 ms. Sixty rounds give the worker at least 300 ms and the screen
        // 1200 ms of test time. Pumping alone would pass no real time, and the answer might not be
        // in yet.
        for (int i = 0; i < 60; ++i) {
            QThread::msleep(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            t.pump(rt::milliseconds(20));
        }
        t.pumpAndSettle();
    }
    bool has(const QString& key) const { return t.exists(find::byKey(key)); }
    // Keep the tester above the harness: members are built in this order, and h is built from
    // t.clock(). They are destroyed in reverse, so the clock's owner outlives the harness.
    WidgetTester t;
    mtest::AppHarness h;
    // Shared with the mounted app through services(), so tests can read what the app launched and
    // make the link opener fail in the middle of a test.
    std::shared_ptr<FakePlatform> fakes = FakePlatform::make();
};

TEST(TrainingScreensList, ChaptersCountAndSearch) {
    Rig r;
    r.show(std::make_shared<mer::TrainingScreen>());
    EXPECT_TRUE(r.t.exists(find::text(en().trnTitle())));
    EXPECT_TRUE(r.t.exists(find::text(en().trnSub())));
    EXPECT_FALSE(r.has("training-guide")) << "no tour card without a live home shell";
    // The expected count and chapter ids come from the same book the screen reads, so adding a
    // chapter or a feature to the assets does not break this test.
    const auto book = rt::waitFor(mer::TrainingBook::load(QStringLiteral("en")));
    EXPECT_EQ(r.t.text(find::byKey("training-count")), en().trnCount(QString::number(book->count())));
    for (const auto& chapter : book->chapters) EXPECT_TRUE(r.has(QStringLiteral("training-ch-") + chapter.id)) << chapter.id.toStdString();

    // Spaces only: still the chapters.
    r.t.enterText(find::byKey("training-search"), QStringLiteral("   "));
    // One pump is enough after typing, with no settle(), because the search works on the book
    // already loaded and waits for no worker.
    r.t.pump();
    EXPECT_TRUE(r.has(QStringLiteral("training-ch-") + book->chapters[0].id));
    // A word: its tiles and no chapters; found in title or description.
    r.t.enterText(find::byKey("training-search"), QStringLiteral("FUEL"));
    r.t.pump();
    EXPECT_TRUE(r.has("training-tank"));
    EXPECT_FALSE(r.has(QStringLiteral("training-ch-") + book->chapters[0].id));
    EXPECT_FALSE(r.has("training-none"));
    r.t.enterText(find::byKey("training-search"), QStringLiteral("zzzz"));
    r.t.pump();
    EXPECT_TRUE(r.has("training-none"));
    EXPECT_EQ(r.t.text(find::byKey("training-none")), en().trnNone());
}

TEST(TrainingScreensList, AtMostFortyResults) {
    // A book of 45 items that all hold the word "item".
    QString items, keys;
    // The first entry gets no comma and the later ones do: i = 0 adds "i0" and i = 1 adds ,"i1".
    // The second arg() fills both %2 places, so the key and the title carry the same number.
    for (int i = 0; i < 45; ++i) {
        items += QStringLiteral("%1\"i%2\": {\"t\": \"Item %2\", \"w\": \"w\", \"s\": [\"one\"]}").arg(i ? "," : "").arg(i);
        keys += QStringLiteral("%1\"i%2\"").arg(i ? "," : "").arg(i);
    }
    Rig r;
    // Has to come after the Rig, whose constructor puts the shipped book in place, and before
    // show(), which loads it. The single chapter "c" lists all 45 keys in number order.
    mer::wiring::setBookAssets(std::make_shared<rt::MemoryAssetSource>(std::map<QString, QByteArray>{
        {QStringLiteral("training/chapters.json"), QStringLiteral("{\"c\": [%1]}").arg(keys).toUtf8()},
        {QStringLiteral("training/en.json"), QStringLiteral("{\"chapters\": {\"c\": [\"C\", \"c\"]}, \"items\": {%1}}").arg(items).toUtf8()}}));
    r.show(std::make_shared<mer::TrainingScreen>());
    r.t.enterText(find::byKey("training-search"), QStringLiteral("item"));
    r.t.pump();
    int tiles = 0;
    // has() gives a bool, so the sum is the number of tiles found. The titles are "Item 0" and so
    // on while the query is "item", so the match also has to ignore case.
    for (int i = 0; i < 45; ++i) tiles += r.has(QStringLiteral("training-i%1").arg(i));
    EXPECT_EQ(tiles, 40);
    // Together with the next line this pins the order as well as the limit. Results follow the
    // chapter's list, so i0 to i39 make the forty. Sorted as text, i40 would come 36th and would
    // show.
    EXPECT_TRUE(r.has("training-i39"));
    EXPECT_FALSE(r.has("training-i40"));
}

TEST(TrainingScreensList, ABrokenBookShowsAnErrorWithARetry) {
    Rig r;
    // The chapter list is cut off in the middle of an array and cannot be parsed, while the text
    // file is valid but empty. The failure thus comes from bad content, not from an absent file.
    auto broken = std::make_shared<rt::MemoryAssetSource>(std::map<QString, QByteArray>{
        {QStringLiteral("training/chapters.json"), QByteArray("{\"start\": [")}, {QStringLiteral("training/en.json"), QByteArray("{}")}});
    mer::wiring::setBookAssets(broken);
    r.show(std::make_shared<mer::TrainingScreen>());
    EXPECT_TRUE(r.has("training-book-failed"));
    EXPECT_FALSE(r.has("training-book-wait")) << "no endless spinner";
    EXPECT_FALSE(r.has("training-count"));
    // Still broken: the error again.
    r.t.tap(find::byKey("training-book-retry"));
    // The retry reads the book on the worker again, so a plain pump could look at the screen
    // before the second failure arrives.
    r.settle();
    EXPECT_TRUE(r.has("training-book-failed"));
    // Mended: the chapters.
    mer::wiring::setBookAssets(shippedAssets());
    // Changing the source does not by itself touch the screen; the tap starts the new read. A
    // retry that answered from a remembered failure would not pass here.
    r.t.tap(find::byKey("training-book-retry"));
    r.settle();
    EXPECT_FALSE(r.has("training-book-failed"));
    EXPECT_TRUE(r.has("training-ch-start"));
}

TEST(TrainingScreensFilms, NoFilmsWithoutAListOnThisDevice) {
    Rig r;  // the service knows no /training: 404
    r.show(std::make_shared<mer::TrainingScreen>());
    EXPECT_TRUE(r.has("training-no-films"));
    EXPECT_EQ(r.t.text(find::byKey("training-no-films")), en().trnNoFilms());
    // The line about films needing the network belongs to a list of films, so it must not appear
    // beside the no-films text.
    EXPECT_FALSE(r.t.exists(find::text(en().trnFilmsNet())));
}

TEST(TrainingScreensFilms, FilmsPlayThroughTheLinkOpenerAndAreMarked) {
    Rig r;
    r.films();
    r.show(std::make_shared<mer::TrainingScreen>());
    // An assertion and not an expectation, since the rest of the test taps this film and means
    // nothing without it.
    ASSERT_TRUE(r.has("film-all"));
    EXPECT_TRUE(r.has("film-read"));
    EXPECT_TRUE(r.has("film-log"));
    EXPECT_FALSE(r.has("film-bad")) << "only http and https films";
    EXPECT_FALSE(r.has("training-no-films"));
    EXPECT_TRUE(r.t.exists(find::text(en().trnFilmsNet())));
    // The label spells out the length: 95 seconds become 1:35. The next film has no "seconds", so
    // its label ends after the title instead of showing 0:00.
    EXPECT_TRUE(r.t.exists(find::bySemanticsLabel(en().trnWatch() + QStringLiteral(": Reading the car 1:35"))));
    EXPECT_TRUE(r.t.exists(find::bySemanticsLabel(en().trnWatch() + QStringLiteral(": The car log"))));
    EXPECT_FALSE(r.has("film-watched-all"));

    r.t.tap(find::byKey("film-all"));
    r.settle();
    // Exactly one launch for one tap. The size is asserted because back() on an empty list is
    // undefined.
    ASSERT_EQ(r.fakes->links->launched.size(), 1u);
    const QUrl opened = r.fakes->links->launched.back();
    EXPECT_EQ(opened.host(), "films.example");
    // The list says app=0 for this film, so a 1 here shows that the address was rewritten before
    // it was opened. The language next to it must survive that change.
    EXPECT_EQ(QUrlQuery(opened).queryItemValue(QStringLiteral("app")), "1");
    EXPECT_EQ(QUrlQuery(opened).queryItemValue(QStringLiteral("lang")), "en");
    EXPECT_TRUE(r.has("film-watched-all"));
    // 300 seconds read as 5:00, and the watched mark is part of the spoken label too, not just a
    // picture on the tile.
    EXPECT_TRUE(r.t.exists(find::bySemanticsLabel(en().trnWatch() + QStringLiteral(": The whole program 5:00, ") + en().trnWatched())));
    EXPECT_EQ(r.h.features->training().watched(), (QStringList{"all"}));

    // A link the system refuses: a message, and the film stays unwatched.
    r.fakes->links->succeed = false;
    r.t.tap(find::byKey("film-read"));
    r.settle();
    EXPECT_EQ(r.t.snackText(), en().centerOpenFailed());
    EXPECT_FALSE(r.has("film-watched-read"));
    // The refused film is not added and the earlier one is not lost: marking depends on the opener
    // reporting success.
    EXPECT_EQ(r.h.features->training().watched(), (QStringList{"all"}));
}

TEST(TrainingScreensFilms, StoredFilmsShowWhenTheServiceFails) {
    Rig r;
    // Stored under a key ending in the language, and before show(), so the list is already there
    // when the controller starts and the service answers 500.
    r.h.storeText("training.films.en", kFilms);
    r.h.service.routes[QStringLiteral("GET /training")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(500, rt::Json::object()); };
    r.show(std::make_shared<mer::TrainingScreen>());
    EXPECT_TRUE(r.has("film-read"));
    EXPECT_FALSE(r.has("training-no-films"));
    // The stored text must be unchanged to the letter. A failed answer, here an empty object, may
    // not overwrite the last good list.
    EXPECT_EQ(r.h.kv.getString(QStringLiteral("training.films.en")), QString::fromUtf8(kFilms));
}

TEST(TrainingScreensChapter, AChapterShowsItsFilmAndItsFeatures) {
    Rig r;
    r.films();
    // Without onboarding trainingTarget gives no page for a feature, so this must be stored before
    // the start for the missing car to be the thing under test.
    r.h.storeText("prefs.onboarded", "1");
    r.show(std::make_shared<mer::TrainingScreen>());
    r.t.tap(find::byKey("training-ch-read"));
    r.settle();
    ASSERT_TRUE(r.has("training-chapter-read"));
    EXPECT_TRUE(r.has("film-read")) << "the film whose key is the chapter's";
    // A chapter page shows the film made for it and leaves the film of the whole program to the
    // main screen.
    EXPECT_FALSE(r.has("film-all"));
    for (const char* id : {"obd", "live", "battery12"}) EXPECT_TRUE(r.has(QStringLiteral("training-") + QString::fromLatin1(id))) << id;

    // Folded, then open: description, numbered steps, note, and (no car) the
    // needs-a-car line for a reading.
    EXPECT_FALSE(r.has("training-note-obd"));
    r.t.tap(find::byKey("training-fold-obd"));
    r.settle();
    EXPECT_TRUE(r.has("training-note-obd"));
    EXPECT_TRUE(r.t.exists(find::textContaining(QStringLiteral("ELM327"))));
    EXPECT_TRUE(r.has("training-needs-car-obd"));
    EXPECT_EQ(r.t.text(find::byKey("training-needs-car-obd")), en().trnNeedsCar());
    // The needs-a-car line and the open button exclude each other: the tile shows the first when
    // the target exists but is not ready.
    EXPECT_FALSE(r.has("training-open-obd"));

    // Playing the chapter's film marks it on the main screen too.
    r.t.tap(find::byKey("film-read"));
    r.settle();
    EXPECT_TRUE(r.has("film-watched-read"));
    // The main screen was underneath all along, so it has to pick up the new mark without being
    // built anew by the test.
    r.t.back();
    r.settle();
    EXPECT_TRUE(r.has("film-watched-read"));
}

TEST(TrainingScreensTile, OpenButtonOrNeedsACar) {
    Rig r;
    r.h.storeText("prefs.onboarded", "1");
    r.show(std::make_shared<mer::TrainingScreen>());
    // Searching brings the wanted tile onto the main screen directly, without going through its
    // chapter. The tile still starts folded, hence the tap on its fold before the button is looked
    // for.
    r.t.enterText(find::byKey("training-search"), QStringLiteral("warning"));
    r.t.pump();
    r.t.tap(find::byKey("training-fold-lights"));
    r.settle();
    ASSERT_TRUE(r.has("training-open-lights")) << "lights open without a car";
    r.t.enterText(find::byKey("training-search"), QStringLiteral("expenses"));
    r.t.pump();
    r.t.tap(find::byKey("training-fold-expenses"));
    r.settle();
    EXPECT_TRUE(r.has("training-needs-car-expenses"));
    EXPECT_FALSE(r.has("training-open-expenses"));
}

TEST(TrainingScreensTile, TheTileFollowsTheCurrentCar) {
    Rig r;
    mer::kit_test::storeOneCar(r.h, "car-1");
    r.h.storeText("prefs.onboarded", "1");
    r.show(std::make_shared<mer::TrainingScreen>());
    r.t.enterText(find::byKey("training-search"), QStringLiteral("expenses"));
    r.t.pump();
    r.t.tap(find::byKey("training-fold-expenses"));
    r.settle();
    // The test does not rely on whether the start already picks the stored car. If it did not, the
    // open tile is first checked without a car and must then change in place once the car is
    // selected, with no second tap on the fold.
    if (!r.h.app->currentVehicle()) {
        EXPECT_TRUE(r.has("training-needs-car-expenses"));
        r.h.run(r.h.app->selectVehicle(QStringLiteral("car-1")));
        r.settle();
    }
    ASSERT_TRUE(r.h.app->currentVehicle().has_value());
    EXPECT_TRUE(r.has("training-open-expenses"));
    EXPECT_FALSE(r.has("training-needs-car-expenses"));
    r.t.tap(find::byKey("training-open-expenses"));
    r.settle();
    EXPECT_EQ(r.t.routes().back(), "ExpensesScreen");
}

// The facts are built by copying and adding. The car chain is onboarded, shell, car, shared, while
// store, asks and vin branch off onboarded and so have neither shell nor car. Changing an early
// one changes the cases that rest on it.
TEST(TrainingScreensTile, WhichPageAFeatureOpens) {
    TrainingFacts none;  // before onboarding, no shell, no car, store closed
    TrainingFacts onboarded;
    onboarded.onboarded = true;
    TrainingFacts shell = onboarded;
    shell.shellLive = true;
    TrainingFacts car = shell;
    car.vehicleId = QStringLiteral("car-1");
    TrainingFacts shared = car;
    shared.vehicleShared = true;
    TrainingFacts store = onboarded;
    store.shopOpen = true;
    TrainingFacts asks = store;
    asks.shopRequests = true;
    TrainingFacts vin = onboarded;
    vin.vehicleData = true;
    TrainingFacts off = car;
    off.control.off = {mer::featureKey(QStringLiteral("expenses"))};

    // A case has three possible outcomes: no target at all, a target that is not ready, and a
    // ready one. With an empty page the ready field is not looked at. The facts are pointers to
    // the locals above, which outlive the table.
    struct Case {
        const char* what;
        const TrainingFacts* facts;
        const char* id;
        const char* page;  // "" : no page; "tab" / "picker" for the shell's
        bool ready;
    };
    // Expenses shows all three outcomes. Onboarded without a car it gives ExpensesScreen with
    // ready false, with car-1 the same page with ready true, and with its feature key switched off
    // no target, although the car is there.
    const Case cases[] = {
        {"no screen before onboarding", &none, "lights", "", false},
        {"no tab without a shell", &onboarded, "code", "", false},
        {"tab with a shell, even before onboarding", &shell, "code", "tab", true},
        {"home needs a car", &shell, "home", "tab", false},
        {"vehicle picker", &shell, "vehicle", "picker", true},
        {"lights without a car", &onboarded, "lights", "LightsScreen", true},
        {"expenses without a car", &onboarded, "expenses", "ExpensesScreen", false},
        {"expenses with a car", &car, "expenses", "ExpensesScreen", true},
        {"switched off", &off, "expenses", "", false},
        {"reading", &car, "obd", "ObdScreen", true},
        {"store closed", &onboarded, "shop", "", false},
        {"store open", &store, "shop", "ShopScreen", true},
        {"requests need the store to take them", &store, "request", "", false},
        {"requests", &asks, "request", "AskPartScreen", true},
        {"vin needs the guide's switch", &onboarded, "vin", "", false},
        {"vin", &vin, "vin", "VinScreen", false},
        {"family needs an own car", &shared, "family", "", false},
        {"family", &car, "family", "ShareCarScreen", true},
        {"sale of a shared car", &shared, "sale", "", false},
        {"sale without a car", &onboarded, "sale", "SaleScreen", false},
        {"walkie is never a page", &car, "walkie", "", false},
        {"unknown", &car, "deskjobs", "", false},
    };
    for (const Case& c : cases) {
        const std::optional<TrainingTarget> t = mer::trainingTarget(*c.facts, QString::fromLatin1(c.id));
        const QString page = QString::fromLatin1(c.page);
        if (page.isEmpty()) {
            EXPECT_FALSE(t.has_value()) << c.what;
            continue;
        }
        // Stops the test at the first missing target, because the lines below dereference it.
        ASSERT_TRUE(t.has_value()) << c.what;
        EXPECT_EQ(t->ready, c.ready) << c.what;
        if (page == u"tab")
            EXPECT_EQ(t->kind, TrainingTarget::Kind::tab) << c.what;
        else if (page == u"picker")
            EXPECT_EQ(t->kind, TrainingTarget::Kind::vehiclePicker) << c.what;
        else
            EXPECT_EQ(mer::routePage(t->page)->typeName(), page) << c.what;
    }
    // The type name says nothing about what a page carries. These three look inside: the car's id
    // is passed on, battery12 opens the OBD page in its battery mode, and import is not the
    // invoice kind.
    EXPECT_EQ(std::get<mer::ShareCarPage>(mer::trainingTarget(car, QStringLiteral("family"))->page.variant()).vehicleId, "car-1");
    EXPECT_TRUE(mer::trainingTarget(car, QStringLiteral("battery12"))->page.holds<mer::ObdPage<mer::ObdMode::battery>>());
    EXPECT_FALSE(std::get<mer::ImportPage>(mer::trainingTarget(car, QStringLiteral("import"))->page.variant()).invoice);

    // Every feature of the table opens a page.
    TrainingFacts all = asks;
    // Starting from asks, the store is open and takes requests; the VIN switch and an own car
    // complete the facts. No shell is set, so features that open a tab, such as code and home, are
    // not in the list below.
    all.vehicleData = true;
    all.vehicleId = QStringLiteral("car-1");
    const auto book = rt::waitFor(mer::TrainingBook::load(QStringLiteral("en")));
    for (const char* id : {"themes", "notify", "link", "family", "transfer", "obd", "verdict", "live", "battery12", "catalyst", "monitor", "symptoms",
                           "lights", "outlook", "anycar", "visit", "tech", "smart", "ask", "memory", "expenses", "tank", "finance", "year", "summary",
                           "records", "reminders", "season", "parking", "trips", "travel", "parts", "tyres", "documents", "checkpoint", "fines", "loan",
                           "emergency", "accident", "ideas", "resets", "market", "sale", "shop", "request", "repairok", "buyer", "vin", "shift",
                           "shiftreport", "dashcam", "drive", "carweb", "carhome", "auto", "inspection", "odometer", "passport", "contract", "battery",
                           "twin", "centers", "quotes", "import"}) {
        const auto t = mer::trainingTarget(all, QString::fromLatin1(id));
        ASSERT_TRUE(t.has_value()) << id;
        // Checks the kind only: it must be a page of its own, not a tab or the vehicle picker.
        // Whether it is ready is left to the table above.
        EXPECT_EQ(t->kind, TrainingTarget::Kind::page) << id;
    }
}

// An address without app gets app=1 at the end. One that has it keeps the place of the first and
// loses the repeats: app=0&x=2&app=5 becomes app=1&x=2. Other parameters keep their order and
// their escapes.
TEST(TrainingScreensFilms, FilmAddressSetsAppToOne) {
    struct Case {
        const char* watch;
        const char* want;
    };
    const Case cases[] = {
        {"https://films.example/a", "https://films.example/a?app=1"},
        {"https://films.example/a?x=1", "https://films.example/a?x=1&app=1"},
        {"https://films.example/a?app=0&x=2", "https://films.example/a?app=1&x=2"},
        {"https://films.example/a?app=0&x=2&app=5", "https://films.example/a?app=1&x=2"},
        {"http://films.example/a?q=a%20b", "http://films.example/a?q=a%20b&app=1"},
    };
    // Compared fully encoded, since the default form of QUrl::toString would turn %20 into a space
    // and the last case would not match.
    for (const Case& c : cases) EXPECT_EQ(mer::filmAddress(QString::fromLatin1(c.watch)).toString(QUrl::FullyEncoded), QString::fromLatin1(c.want)) << c.watch;
}

// ---- renders to look at

class TrainingScreensRenders : public ::testing::Test {
protected:
    // A fixture member is built before the test body and destroyed after it, so it covers every
    // page drawn in between.
    tk::testing::ReducedMotion still_;  // every animation at its end
};

TEST_F(TrainingScreensRenders, MainAndChapter) {
    const QSize size(480, 1000);
    for (const char* lang : {"en", "ar"}) {
        // The book is loaded here before any Rig exists, and the Rigs of the previous language
        // have cleared the source on their way out. Without this line the second language would
        // have no book to read.
        mer::wiring::setBookAssets(shippedAssets());
        const auto book = rt::waitFor(mer::TrainingBook::load(QString::fromLatin1(lang)));
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        // Each page with a title and what the book and the films give it.
        const auto pages = std::vector<mtest::offscreen::Shot>{
            {"training-main", std::make_shared<mer::TrainingScreen>(), {l->trnTitle(), l->trnFilms(), QStringLiteral("The whole program")}},
            {"training-chapter", std::make_shared<mer::TrainingChapterScreen>(book->chapters.at(1)), {book->chapters.at(1).title}}};
        for (const auto& [name, page, words] : pages) {
            // A new Rig for each page, so stored values and watched marks do not carry over. It
            // also puts the book source back after the previous one removed it.
            Rig r(lang);
            r.films();
            r.h.deviceLocales = QStringList{QString::fromLatin1(lang)};
            r.h.storeText("prefs.onboarded", "1");
            // Started by hand, as show() is not used here. The route, the device language and the
            // onboarding flag must be set above this line.
            r.h.start();
            // Run to its end before anything is drawn, so the films are in the first picture. The
            // mark set next makes the "read" film appear as watched.
            r.h.run(r.h.features->training().refresh());
            r.h.run(r.h.features->training().markWatched(QStringLiteral("read")));
            const mer::MerStyle style;
            const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
            // The page is put in an app of its own instead of the tester's, with the theme,
            // language and text delegates given by hand. Light mode is fixed so that the pictures
            // do not depend on the system's setting.
            tk::WidgetPtr root = r.h.wrap(tk::App({.home = page,
                                                   .theme = theme,
                                                   .themeMode = tk::ThemeMode::light,
                                                   .locale = tk::Locale{QString::fromLatin1(lang)},
                                                   .localizationsDelegates = mer::appDelegates()}));
            // Takes over the widget tree but runs on the Rig's clock. Being declared after the
            // Rig, it is destroyed first, while that clock still exists.
            mtest::offscreen::Page window(std::move(root), size, r.t.clock(), 60);
            // The words are what the page must be showing, taken from the same book, texts and
            // films. The path is built from name, size and language, for two pages in two
            // languages.
            mtest::offscreen::saveShowing(window.host, window.picture(), mtest::offscreen::sizedPath(QString::fromLatin1(name), size, lang), words);
        }
    }
    mer::wiring::setBookAssets(nullptr);
}

}  // namespace training_screens_test
