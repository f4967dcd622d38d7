// The controller: start-up, garage push and pull, the sync cycle and its
// run control, event feeds, polling, language and region, push, account
// deletion.
#include "tests/controller/app_fixture.h"

#include "lib/controller/app_controller.h"
#include "lib/controller/feature_wiring.h"
#include "lib/core/base/format_error.h"
#include "lib/core/directory/directory_repo.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

using ctest::AppFixture;
using ctest::event;
using ctest::FakeAnswer;
using ctest::vehicleJson;
using mer::AppController;

using AppControllerTest = AppFixture;

// ---- start-up ----

TEST_F(AppControllerTest, FirstStartMakesTheDeviceIdentityAndTheNextStartKeepsIt) {
    // This start finds no stored identity and makes one; the second start below reads the same
    // stores, so equal values there show that the identity was saved and not made anew.
    start();
    const auto id = stored("device.id");
    ASSERT_TRUE(id);
    // This is the shape of a version 4 UUID: the third group begins with 4 and the fourth with 8,
    // 9, a or b. Upper-case digits would fail the match.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(*id)
                    .hasMatch())
        << id->toStdString();
    const auto secret = secrets->readNow(QStringLiteral("device.secret"));
    ASSERT_TRUE(secret);
    // Sixteen bytes written as 32 lower-case hex digits, without dashes.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(*secret).hasMatch());
    EXPECT_FALSE(stored("device.secret")) << "the secret never goes to the preferences";
    // The built-in address is used and written down.
    EXPECT_EQ(app->serverUrl(), "http://127.0.0.1:9");
    EXPECT_EQ(stored("state.serverUrl"), "http://127.0.0.1:9");
    EXPECT_GE(notified, 1);

    start();
    EXPECT_EQ(app->deviceId(), id);
    EXPECT_EQ(secrets->readNow(QStringLiteral("device.secret")), secret);
}

// A Deps without one of the controller's collaborators does not compile:
// each is a reference the caller must give.
template <typename Deps>
concept DepsWithoutFeatures = requires(mer::BlobStore& b, mer::KvStore& k, mer::SecretStore& s, rt::HttpClient& h,
                                       rt::Clock& c, mer::PushDevice& u, mer::SoundPlayer& p,
                                       mer::DeviceLanguages& l, mer::VehicleTitler& t) {
    // The list leaves out .features. A reference member cannot be left without an initialiser, so
    // the expression is ill-formed. Inside a requires-expression that depends on a template
    // parameter this makes the concept false; with the concrete type written here it would be a
    // compile error instead.
    Deps{.blobs = b, .kv = k, .secrets = s, .client = h, .clock = c, .push = u, .sound = p, .deviceLocales = l,
         .vehicleTitler = t};
};
// The counterpart with features given. The camera reach is not named here either, so this also
// shows that Deps can be built without naming it.
template <typename Deps>
concept WholeDeps = requires(mer::BlobStore& b, mer::KvStore& k, mer::SecretStore& s, rt::HttpClient& h, rt::Clock& c,
                             mer::PushDevice& u, mer::SoundPlayer& p, mer::FeatureMaker& f, mer::DeviceLanguages& l,
                             mer::VehicleTitler& t) {
    // Designated initialisers must follow the order in which Deps declares its members. Reordering
    // or renaming a member there makes this concept false and stops the build at the assertion
    // below.
    Deps{.blobs = b, .kv = k, .secrets = s, .client = h, .clock = c, .push = u, .sound = p, .features = f,
         .deviceLocales = l, .vehicleTitler = t};
};
static_assert(WholeDeps<AppController::Deps>);
// Alone this would prove little, since a misspelt member name makes the concept false too. The
// positive assertion above shows that the shared names and their order are right, so what fails
// here is the missing features.
static_assert(!DepsWithoutFeatures<AppController::Deps>);
// A struct with reference members that have no initialiser has a deleted default constructor, so
// an empty Deps cannot be made by accident.
static_assert(!std::is_default_constructible_v<AppController::Deps>);

// A maker that makes no features.
class NoFeatures final : public mer::FeatureMaker {
public:
    // Returning null is legal for the interface, so the compiler cannot catch it; the constructor
    // has to check the result at run time.
    std::unique_ptr<mer::AppFeatures> makeFeatures(AppController&) override { return nullptr; }
};

// The controller is not built with a camera reach that cannot reach or a
// maker that makes no features: each is refused at once, nothing runs
// half-wired.
TEST_F(AppControllerTest, ABuildWithoutTheCameraReachOrFeaturesIsRefused) {
    struct Case {
        const char* what;
        std::function<void(AppController::Deps&)> spoil;
    };
    // Each entry empties one thing in otherwise complete dependencies: the whole reach, or just
    // one of its two parts. Half a reach has to be refused like none at all.
    const std::vector<Case> cases{
        {"no camera reach", [](AppController::Deps& d) { d.cameraReach = {}; }},
        {"no camera connector", [](AppController::Deps& d) { d.cameraReach.connect = {}; }},
        {"no phone address", [](AppController::Deps& d) { d.cameraReach.phoneAddress = {}; }},
    };
    // Deps holds a reference to its maker, so the maker is a local that outlives the controllers
    // built from it below.
    mtest::FakeFeatures::Maker maker = features();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Dependencies are made afresh for each case; otherwise what one case emptied would still
        // be missing in the next, and a throw could not be put down to the case named in the
        // trace.
        AppController::Deps d = deps(maker);
        c.spoil(d);
        EXPECT_THROW(AppController{std::move(d)}, std::invalid_argument);
    }
    NoFeatures none;
    EXPECT_THROW(AppController{deps(none)}, std::invalid_argument) << "a maker that makes nothing";
    // Whole, it is built, and its features are made over it once.
    maker.made = 0;
    // The count was set to zero just before, so the number below belongs to this build alone,
    // whatever the refused builds did with the maker.
    AppController built(deps(maker));
    EXPECT_EQ(maker.made, 1);
    EXPECT_NE(built.features(), nullptr);
}

// Everything is stored before start(), because the controller reads these keys while it starts. A
// bad entry costs only itself: the 7 among the vehicles and the 3 among the pending deletes are
// skipped, and their neighbours survive.
TEST_F(AppControllerTest, StartUpReadsItsKeysTolerantly) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a"), 7, vehicleJson("b")}));
    storeText("garage.current", "gone");
    store("garage.pendingDeletes", rt::Json::array({"x", 3, "y"}));
    storeText("state.lastDataSyncAt", "not a time");
    storeText("prefs.locale", "fr");
    storeText("prefs.uiSounds", "1");
    // A full user whose workshop is still pending, together with the shop mode preference switched
    // on. The preference alone must not open the workshop, so both place() and atShop() stay
    // negative below.
    store("auth.user", {{"id", "u1"}, {"isGuest", false}, {"shop", {{"id", 4}, {"name", "W"}, {"status", "pending"}}}});
    storeText("prefs.shopMode", "1");
    start();
    EXPECT_EQ(ids(), (QStringList{"a", "b"}));
    EXPECT_EQ(app->currentVehicle()->id, "a") << "an unknown current id falls back to the first vehicle";
    EXPECT_EQ(app->pendingDeletes(), (QStringList{"x", "y"}));
    // An unreadable time counts as no time at all, as if no sync had taken place.
    EXPECT_FALSE(app->lastDataSyncAt());
    EXPECT_EQ(app->localeCode(), "fr");
    EXPECT_TRUE(app->uiSounds());
    EXPECT_FALSE(app->place()) << "a pending workshop is not open";
    EXPECT_FALSE(app->atShop());
}

TEST_F(AppControllerTest, TheOriginIsTheDevicePositionElseTheChosenCity) {
    store("directory.json", {{"cities", rt::Json::array({{{"key", "erbil"}, {"names", {{"en", "Erbil"}}},
                                                           {"lat", 36.19}, {"lng", 44.01}}})},
                             {"centers", rt::Json::array()}});
    start();
    // Neither a device position nor a chosen city exists yet, so there is no origin rather than a
    // default point.
    EXPECT_FALSE(app->origin());
    run(app->chooseCity(QStringLiteral("erbil")));
    const auto city = app->origin();
    ASSERT_TRUE(city);
    // A city's coordinates stand in for the user's position, so the origin is flagged as
    // approximate and callers can tell it from a measured one.
    EXPECT_TRUE(city->approximate);
    EXPECT_DOUBLE_EQ(city->point.lat, 36.19);
    // The city stays chosen; the device position simply goes before it. The latitude therefore
    // changes from 36.19 to 33.3 and the approximate flag goes away.
    app->setMyLocation(mer::GeoPoint{33.3, 44.4});
    ASSERT_TRUE(app->origin());
    EXPECT_FALSE(app->origin()->approximate);
    EXPECT_DOUBLE_EQ(app->origin()->point.lat, 33.3);
}

TEST_F(AppControllerTest, EngineFollowsThePowertrainOfTheSnapshot) {
    // The null entry stands for a vehicle without any snapshot, which counts as ice just as diesel
    // does. Both phev and hev become hybrid.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"diesel", "ice"}, {"bev", "bev"}, {"phev", "hybrid"}, {"hev", "hybrid"}, {nullptr, "ice"}};
    for (const auto& [powertrain, engine] : cases) {
        rt::Json v = vehicleJson("a");
        if (powertrain) v["variantSnapshot"] = {{"powertrain", powertrain}};
        store("garage.vehicles", rt::Json::array({v}));
        // The vehicle is read from the store at start-up, so each round writes the garage first
        // and then starts again.
        start();
        EXPECT_EQ(app->engine(), engine) << (powertrain ? powertrain : "none");
    }
}

// ---- language and region ----

TEST(AppControllerRules, ResolveLocale) {
    const QStringList supported{"ar", "ckb", "en", "es", "fr"};
    struct Case {
        const char* choice;
        QStringList tags;
        const char* expected;
    };
    // An explicit supported choice wins over the device, as fr does over ar-IQ. Otherwise the tags
    // are tried in order: de-DE is not supported, so fr-CA gives fr. An unsupported choice such as
    // de falls back to the tags. Case and the underscore form do not matter, and ku is taken as
    // ckb.
    const std::vector<Case> cases{
        {"system", {"ku-IQ", "en-US"}, "ckb"},
        {"system", {"de-DE", "fr-CA"}, "fr"},
        {"system", {"de-DE"}, "en"},
        {"system", {}, "en"},
        {"fr", {"ar-IQ"}, "fr"},
        {"de", {"ar_IQ"}, "ar"},
        {"system", {"ES"}, "es"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppController::resolveLocale(c.choice, c.tags, supported), c.expected)
            << c.choice << " " << c.tags.join(',').toStdString();
    // English is returned here although the supported list holds only ar, so a caller cannot rely
    // on the result being a member of its list.
    EXPECT_EQ(AppController::resolveLocale("system", {"de"}, {"ar"}), "en") << "en at worst";
}

TEST(AppControllerRules, RegionOf) {
    // A region is a two-letter part after the language. In zh-Hant-TW the script is passed over
    // and TW found; USA is too long and Latn is a script, so neither counts. A tag without a
    // region hands over to the next one, and anything from a dot or an at sign on is ignored.
    const std::vector<std::pair<QStringList, std::optional<QString>>> cases{
        {{"en-US"}, "US"},         {{"zh-Hant-TW"}, "TW"}, {{"en"}, std::nullopt}, {{"en", "ar_IQ"}, "IQ"},
        {{"en-US.UTF-8"}, "US"},   {{"en-us"}, "US"},      {{"en-USA"}, std::nullopt}, {{"sr-Latn"}, std::nullopt},
        {{"ckb-IQ@x"}, "IQ"},
    };
    for (const auto& [tags, region] : cases)
        EXPECT_EQ(AppController::regionOf(tags), region) << tags.join(',').toStdString();
}

TEST_F(AppControllerTest, RequestsCarryTheLanguageAndTheRegion) {
    // No language is stored, so both values must come from this one tag: the language from its
    // first part and the region from its second.
    deviceLocales = {"ar-IQ"};
    start();
    run(app->syncAll());
    // The first request of the pass is examined, so the headers have to be there from the start
    // and not only on later steps.
    const auto& r = http.requests().front();
    QByteArray language, region;
    for (const auto& [n, v] : r.headers) {
        // HTTP header names are case-insensitive, so the test does not depend on how the client
        // spells them.
        if (n.compare("accept-language", Qt::CaseInsensitive) == 0) language = v;
        if (n.compare("x-mervane-region", Qt::CaseInsensitive) == 0) region = v;
    }
    EXPECT_EQ(language, "ar");
    EXPECT_EQ(region, "IQ");
}

// ---- the sync cycle ----

TEST_F(AppControllerTest, CallsDuringAPassShareItAndCauseExactlyOneMorePass) {
    start();
    // A delay on the answers keeps the first pass open while the other calls arrive; they have to
    // overlap for this test to mean anything.
    service.delay = rt::Micros(1000);
    std::vector<int> resumed;
    // The coroutine takes its state as parameters and captures nothing. Parameters are copied into
    // the coroutine frame, whereas captures live in the lambda object, which may be gone when the
    // coroutine resumes.
    auto all = [](AppController* c, std::vector<int>* resumed) -> rt::Task<void> {
        // The three calls are started before the first is awaited. Awaiting each in turn would run
        // them one after another and nothing would be shared.
        auto a = rt::SharedFuture<void>::start(c->syncAll());
        auto b = rt::SharedFuture<void>::start(c->syncAll());
        auto d = rt::SharedFuture<void>::start(c->syncAll());
        co_await a;
        resumed->push_back(1);
        co_await b;
        resumed->push_back(2);
        co_await d;
        resumed->push_back(3);
    };
    run(all(app.get(), &resumed));
    // The first call opens a pass; the second and third come too late to be sure of it, so
    // together they ask for one more. That makes two health requests, not three.
    EXPECT_EQ(count("GET /health"), 2) << "one pass and exactly one more";
    EXPECT_EQ(resumed, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(app->syncing());

    trace.clear();
    run(app->syncAll());
    EXPECT_EQ(count("GET /health"), 1) << "a call after the run starts a new one";
}

TEST_F(AppControllerTest, APassRunsItsStepsInOrder) {
    store("auth.user", {{"id", "u1"}, {"isGuest", false}});
    run(secrets->write("auth.token", "tok-u"));
    // Vehicle b is dirty so that the pass has something to upload. Vehicle a is clean and current,
    // which is why the figures and review hooks expected below carry its id.
    store("garage.vehicles", rt::Json::array({vehicleJson("a"), [] {
                                                  rt::Json v = vehicleJson("b");
                                                  v["_dirty"] = true;
                                                  return v;
                                              }()}));
    storeText("garage.current", "a");
    // Vehicle z is not in the garage any more; only its deletion is still owed to the service.
    store("garage.pendingDeletes", rt::Json::array({"z"}));
    service.vehicles = rt::Json{{"data", rt::Json::array({vehicleJson("a"), vehicleJson("b")})}};
    service.routes["GET /me"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"user", {{"id", "u1"}, {"isGuest", false}}}});
    };
    service.routes["GET /me/shops"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"personNo", "12345678"}, {"shops", rt::Json::array({{{"id", 1}}})}});
    };
    service.routes["GET /me/ai"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"available", false}, {"granted", false}});
    };
    start();
    trace.clear();
    run(app->syncAll());
    // Deletes and uploads come before the vehicle list is fetched. The other way round, the list
    // could still hold z and lack the local changes to b, and merging it would work from old data.
    const QStringList expected{
        "GET /health",          "GET /catalog/manifest", "GET /service-centers",     "hook refreshGuide",
        "GET /store",           "DELETE /vehicles/z",    "PUT /vehicles/b",          "GET /vehicles",
        "GET /vehicles/a/log",  "GET /vehicles/a/events", "hook ownerSync",          "GET /me",
        "GET /me/shops",        "hook refreshRepairs",   "GET /me/center-ratings",   "hook deliverInbox",
        "hook syncOwnThemes",   "hook figuresAfterSync a", "GET /me/ai",        "hook assistantReview a"};
    // The trace holds the steps in this order (other requests may lie between).
    int at = 0;
    // The index moves on only when the next expected step turns up, so this checks a subsequence:
    // extra lines are passed over, but a step that comes too early is not counted and leaves the
    // index short.
    for (const QString& line : trace)
        if (at < expected.size() && line == expected[at]) ++at;
    // The message reads expected[at], which would be out of range after a full match. GoogleTest
    // evaluates the streamed message only when the check fails, and then the index is still below
    // the size.
    EXPECT_EQ(at, expected.size()) << "missing from " << expected[at].toStdString() << " on; trace:\n"
                                   << QStringList(trace.begin(), trace.end()).join('\n').toStdString();
    EXPECT_FALSE(app->syncError()) << app->syncError()->toStdString();
    EXPECT_TRUE(app->simEnabled());
    EXPECT_EQ(stored("state.simEnabled"), "1");
    EXPECT_EQ(app->lastDataSyncAt(), clock.now());
    EXPECT_TRUE(app->pendingDeletes().isEmpty());
    // The upload was accepted, so the mark that asked for it has been cleared.
    EXPECT_FALSE(app->vehicles()[1].dirty);
    ASSERT_TRUE(app->myShops());
    EXPECT_EQ(app->myShops()->personNo, "12345678");
}

TEST_F(AppControllerTest, OfflineHealthSkipsTheNetworkStepsAndSaysOffline) {
    start();
    service.offline = true;
    trace.clear();
    // Listeners have been told of things during start-up already, so the test compares with the
    // count from here.
    const int before = notified;
    run(app->syncAll());
    EXPECT_EQ(app->syncError(), "offline");
    EXPECT_FALSE(app->online());
    EXPECT_FALSE(app->syncing());
    EXPECT_GT(notified, before);
    // The pass is still allowed to leave other lines in the trace; what must be absent are the
    // steps that need the service once health has failed.
    for (const QString& line : trace) {
        EXPECT_FALSE(line.contains("service-centers") || line.contains("/store") || line.contains("refreshGuide") ||
                     line.contains("/vehicles") || line.contains("ownerSync"))
            << line.toStdString();
    }
    // The time marks data that really arrived, so a pass that fetched nothing leaves it unset.
    EXPECT_FALSE(app->lastDataSyncAt());
    EXPECT_EQ(app->linkState(), mer::LinkState::phoneOffline);
}

TEST_F(AppControllerTest, AFailingStepEndsThePassWithItsCode) {
    start();
    service.routes["GET /vehicles"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(403, {{"error", {{"code", "forbidden"}}}});
    };
    run(app->syncAll());
    // The code comes from the error body and not from the HTTP status 403.
    EXPECT_EQ(app->syncError(), "forbidden");
    EXPECT_FALSE(app->syncing());
    // The owner sync comes after the vehicle list in a pass, so a refused list means it is not
    // reached.
    EXPECT_EQ(count("hook ownerSync"), 0);
    // Earlier steps did succeed, but the time is set only for a pass that gets through; otherwise
    // a half-finished sync would pass for fresh data.
    EXPECT_FALSE(app->lastDataSyncAt());
}

TEST_F(AppControllerTest, SyncIfStaleWaitsTwentySeconds) {
    start();
    run(app->syncAll());
    clock.advance(rt::Micros(19'000'000));
    run(app->syncIfStale());
    EXPECT_EQ(count("GET /health"), 1);
    // Now 21 seconds have gone by since the pass, but only 2 since the call that was skipped. A
    // pass starts, which shows that a skipped call does not restart the wait.
    clock.advance(rt::Micros(2'000'000));
    run(app->syncIfStale());
    EXPECT_EQ(count("GET /health"), 2);
}

// ---- event feeds ----

struct FeedCase {
    // How many events the fake service holds for the vehicle.
    int events;
    // How many page requests the pull needs to be sure it has them all.
    int requests;
};

TEST_F(AppControllerTest, EventsArriveInPagesOfFifty) {
    // With 120 events the pages hold 50, 50 and 20, and the short page ends the fetch. With 100
    // both pages are full, so a third, empty one is needed to learn that nothing follows. A first
    // page of 30 or 0 is short at once.
    for (const FeedCase c : {FeedCase{120, 3}, FeedCase{100, 3}, FeedCase{30, 1}, FeedCase{0, 1}}) {
        // The stored feed and cursor of the previous case are removed; otherwise the next pull
        // would go on from the old cursor and ask for fewer pages.
        for (const auto& k : kv.keys()) run(kv.remove(k));
        store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
        service.events["a"].clear();
        for (int i = 1; i <= c.events; ++i) service.events["a"].push_back(event(i));
        start();
        trace.clear();
        run(app->pullEvents("a"));
        EXPECT_EQ(count("GET /vehicles/a/events"), c.requests) << c.events;
        EXPECT_EQ(int(app->feed("a").events.size()), c.events);
        // Events are numbered from 1, so the last sequence number, and with it the cursor, equals
        // the number of events.
        EXPECT_EQ(app->feed("a").cursor, c.events);
    }
}

TEST_F(AppControllerTest, FeedsMergeByIdStoreTheNewest300AndStopOnAStuckCursor) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    for (int i = 1; i <= 350; ++i) service.events["a"].push_back(event(i));
    start();
    run(app->pullEvents("a"));
    EXPECT_EQ(app->feed("a").events.size(), 350u);
    const auto kept = kv.getJson("events.a");
    ASSERT_TRUE(kept);
    // Memory keeps all 350 events while the store gets the newest 300, so the first stored one is
    // number 350 - 300 + 1 = 51. The cursor is stored in full, so a restart does not fetch the
    // dropped ones again.
    EXPECT_EQ((*kept)["events"].size(), 300u);
    EXPECT_EQ((*kept)["events"][0]["seq"], 51);
    EXPECT_EQ((*kept)["cursor"], 350);

    // A page whose cursor does not move ends the fetch even when it is full.
    service.routes["GET /vehicles/a/events"] = [](const rt::HttpRequest&) {
        rt::Json data = rt::Json::array();
        for (int i = 0; i < 50; ++i) data.push_back(event(351 + i));
        // The page is full, which would normally call for another, but its cursor equals the one
        // already held. Asking again from 350 would bring the same page without end.
        return FakeAnswer::json(200, {{"data", data}, {"cursor", 350}});
    };
    trace.clear();
    run(app->pullEvents("a"));
    EXPECT_EQ(count("GET /vehicles/a/events"), 1);
    // The 50 new events are still merged, 350 + 50 = 400, although the cursor stays where it was.
    EXPECT_EQ(app->feed("a").events.size(), 400u);
    EXPECT_EQ(app->feed("a").cursor, 350);

    // A full reload replaces the feed and may lower the cursor.
    service.routes["GET /vehicles/a/events"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"data", rt::Json::array({event(5), event(3)})}, {"cursor", 5}});
    };
    // The second argument asks for the full reload. The 400 events held before give way to the two
    // in the answer, and the cursor drops from 350 to 5.
    run(app->pullEvents("a", true));
    ASSERT_EQ(app->feed("a").events.size(), 2u);
    // The answer lists 5 before 3; the feed puts them in order of their sequence number.
    EXPECT_EQ(app->feed("a").events[0].seq, 3);
    EXPECT_EQ(app->feed("a").cursor, 5);
    EXPECT_EQ(app->feed("a").provider.key, "none") << "an answer without a provider";
}

TEST(VehicleFeedRules, ActiveAlertsLeaveOutClearedOnes) {
    mer::VehicleFeed f;
    auto e = [](qint64 seq, const char* type, std::optional<const char*> cleared = std::nullopt) {
        rt::Json j = event(seq, type);
        // The field is written only when a target is given, so ordinary events do not carry it.
        if (cleared) j["clearedEventId"] = *cleared;
        return mer::CarEvent::fromJson(j);
    };
    f.events = {e(1, "dtc"), e(2, "alert"), e(3, "cleared", "e1"), e(4, "dtc")};
    // Event e3 clears e1 and is not an alert itself, so e2 and e4 remain. The feed holds them
    // oldest first, but the alerts come newest first.
    const auto alerts = f.activeAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].id, "e4");
    EXPECT_EQ(alerts[1].id, "e2");
    EXPECT_TRUE(f.isCleared("e1"));
    EXPECT_FALSE(f.isCleared("e2"));
}

TEST_F(AppControllerTest, ThePollFetchesTheCurrentCarsEventsEveryFifteenSeconds) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    start();
    app->startPolling();
    // One second short of the interval; the event loop is turned as well, so a poll that was due
    // early would show up in the count.
    clock.advance(rt::Micros(14'000'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(count("GET /vehicles/a/events"), 0);
    clock.advance(rt::Micros(1'000'000));
    // A poll and its answer may need more than one turn of the event loop, so it is turned several
    // times before counting.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(count("GET /vehicles/a/events"), 1);
    EXPECT_EQ(app->linkState(), mer::LinkState::ok);
    app->dispose();
    // Thirty seconds would be two more polls if the timer were still running.
    clock.advance(rt::Micros(30'000'000));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(count("GET /vehicles/a/events"), 1) << "no poll after dispose";
}

TEST_F(AppControllerTest, QuietRefreshesStayOutOfAPassAndOffLocalVehicles) {
    rt::Json dirty = vehicleJson("d");
    dirty["_dirty"] = true;
    store("garage.vehicles", rt::Json::array({vehicleJson("a"), dirty}));
    // The service does not list d, and the route below refuses its upload, so d stays dirty and
    // local through the whole test.
    service.vehicles = rt::Json{{"data", rt::Json::array({vehicleJson("a")})}};
    service.routes["PUT /vehicles/d"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(403, {{"error", {{"code", "account_needed"}}}});
    };
    start();
    service.delay = rt::Micros(1000);
    auto during = [](AppController* c) -> rt::Task<void> {
        auto pass = rt::SharedFuture<void>::start(c->syncAll());
        // The quiet refresh is asked for before the pass is awaited. It has to give way, since the
        // pass fetches the same events itself.
        auto quiet = c->refreshEventsQuietly();  // the pass is running
        co_await std::move(quiet);
        co_await pass;
    };
    run(during(app.get()));
    EXPECT_EQ(count("GET /vehicles/a/events"), 1) << "only the pass's own fetch";

    service.delay = rt::Micros(0);
    trace.clear();
    run(app->selectVehicle("d"));
    // Selecting a vehicle leaves its refresh to the event loop. Without these turns the count of
    // zero below would hold even if a request were on its way.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(stored("garage.current"), "d");
    EXPECT_EQ(count("GET /vehicles/d/events"), 0) << "a vehicle not yet on the service is not asked about";
    run(app->selectVehicle("a"));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(count("GET /vehicles/a/events"), 1);
}

// ---- garage ----

TEST_F(AppControllerTest, PullMergesTheServiceListWithTheLocalGarage) {
    rt::Json dirty = vehicleJson("d");
    dirty["_dirty"] = true;
    rt::Json clean = vehicleJson("c");
    clean["variantSnapshot"] = {{"powertrain", "bev"}};
    // One vehicle for each outcome of the merge: c is known to the service and gets updated, gone
    // is clean but no longer listed and gets removed, d is dirty and stays without being listed.
    store("garage.vehicles", rt::Json::array({clean, vehicleJson("gone"), dirty}));
    storeText("garage.current", "gone");
    store("events.gone", {{"events", rt::Json::array()}, {"cursor", 4}});
    // The list also carries entries the merge must cope with: a number, an id that cannot be used,
    // and the same id twice.
    service.vehicles = rt::Json{{"data", rt::Json::array({vehicleJson("new"), vehicleJson("c", "renamed"), 5,
                                                           vehicleJson(".."), vehicleJson("new", "twice")})}};
    service.routes["PUT /vehicles/d"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(403, {{"error", {{"code", "account_needed"}}}});
    };
    start();
    run(app->syncAll());
    EXPECT_FALSE(app->syncError()) << "account_needed does not fail the pass";
    // Vehicles already held keep their order and new ones go to the end, so d stays in second
    // place although the service does not list it.
    EXPECT_EQ(ids(), (QStringList{"c", "d", "new"}));
    const auto& c = app->vehicles()[0];
    EXPECT_EQ(c.nickname, "renamed");
    ASSERT_TRUE(c.variantSnapshot) << "the service's copy without a snapshot keeps the local one";
    EXPECT_EQ(c.variantSnapshot->powertrain, "bev");
    EXPECT_TRUE(app->vehicles()[1].dirty) << "a dirty vehicle stays as it is";
    EXPECT_EQ(app->vehicles()[2].nickname, "twice") << "a later duplicate wins";
    // ".." is left out: it could never be addressed as one path segment.
    EXPECT_FALSE(kv.getString("events.gone"));
    // A removed vehicle takes its stored feed and its feature data with it, and the hooks are told
    // exactly once.
    EXPECT_EQ(count("hook dropOwnerData gone"), 1);
    EXPECT_EQ(count("hook forgetParking gone"), 1);
    // The current vehicle was the one removed, so the choice falls to the first that is left.
    EXPECT_EQ(app->currentId(), "c");
    EXPECT_EQ(kv.getJson("garage.vehicles")->size(), 3u);
}

TEST_F(AppControllerTest, AVehicleDeletedDuringAPullIsNotBroughtBack) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a"), vehicleJson("b")}));
    int lists = 0;
    service.routes["GET /vehicles"] = [this, &lists](const rt::HttpRequest&) {
        if (++lists == 1) {
            // The owner deletes b while the list is on its way.
            rt::spawn(app->deleteVehicle("b"));
            // This answer was put together before the deletion and still lists b. The merge must
            // leave b out because its deletion is pending, not because it is missing from the
            // list.
            return FakeAnswer::json(200, {{"data", rt::Json::array({vehicleJson("a"), vehicleJson("b")})}});
        }
        return FakeAnswer::json(200, {{"data", rt::Json::array({vehicleJson("a")})}});
    };
    start();
    run(app->syncAll());
    EXPECT_EQ(ids(), QStringList{"a"}) << QStringList(trace.begin(), trace.end()).join('\n').toStdString();
    // The first pass had its deletes behind it when b was removed, so a second pass is needed to
    // send the deletion to the service.
    EXPECT_EQ(lists, 2) << "the delete asked for one more pass";
    EXPECT_EQ(count("DELETE /vehicles/b"), 1);
    EXPECT_TRUE(app->pendingDeletes().isEmpty());
}

TEST_F(AppControllerTest, APullWithoutAListIsAFailureNotAnEmptyGarage) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    service.vehicles.reset();
    start();
    run(app->syncAll());
    // A clean vehicle missing from a list is removed along with its data. An answer without a list
    // therefore must not be read as an empty one, or a faulty answer would wipe the garage.
    EXPECT_EQ(ids(), QStringList{"a"});
    EXPECT_EQ(app->syncError(), "server_error");
    EXPECT_EQ(count("hook dropOwnerData a"), 0);
}

TEST_F(AppControllerTest, ARefusedUserSessionEndsVisiblyAndKeepsTheGarage) {
    store("auth.user", {{"id", "u1"}, {"isGuest", false}});
    run(secrets->write("auth.token", "tok-u"));
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    // A stored log stands for the user's data on the device; it has to outlast the refused
    // session.
    store("log.a", {{"entries", rt::Json::array()}, {"cursor", 3}});
    service.routes["GET /vehicles"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(401, {{"error", {{"code", "unauthenticated"}}}});
    };
    start();
    run(app->syncAll());
    // The second pass begins with the session already refused. This is where a guest could be
    // registered in the user's place, so the count of registrations is checked after it.
    run(app->syncAll());
    EXPECT_EQ(app->syncError(), "unauthenticated");
    EXPECT_TRUE(app->needsSignIn());
    EXPECT_EQ(service.registrations, 0) << "no silent guest session";
    EXPECT_EQ(ids(), QStringList{"a"});
    EXPECT_TRUE(stored("log.a"));
    EXPECT_EQ(count("hook dropOwnerData a"), 0);
}

TEST_F(AppControllerTest, DeletingTheCurrentVehicleChoosesTheFirstLeft) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a"), vehicleJson("b")}));
    storeText("garage.current", "b");
    start();
    service.offline = true;  // the syncs the deletions start change nothing
    run(app->deleteVehicle("b"));
    EXPECT_EQ(app->currentId(), "a");
    run(app->deleteVehicle("a"));
    EXPECT_FALSE(app->currentId());
    // With no vehicle left the key is removed altogether, not stored as an empty string.
    EXPECT_FALSE(stored("garage.current"));
    // Offline the deletions cannot be delivered, so they wait in the store in the order they were
    // made.
    EXPECT_EQ(kv.getJson("garage.pendingDeletes"), rt::Json::array({"b", "a"}));
}

TEST_F(AppControllerTest, SavingStampsTimesAndMarksTheVehicleForUpload) {
    start();
    service.offline = true;
    // This only makes a value with an id; the garage does not know it until it is saved, and so it
    // is not marked for upload yet.
    mer::Vehicle v = app->newVehicle({.nickname = QStringLiteral("Blue"), .odometerKm = 1200});
    EXPECT_FALSE(v.dirty);
    const auto saved = run(app->saveVehicle(v));
    EXPECT_TRUE(saved.dirty);
    // The caller gave an odometer reading but no time; the save adds it from the controller's
    // clock and returns the completed vehicle.
    EXPECT_EQ(saved.odometerUpdatedAt, clock.now());
    EXPECT_EQ(saved.createdAt, clock.now());
    EXPECT_EQ(app->currentId(), v.id);
    // The local v is still the value from before the first save. It has the same id, so saving it
    // again replaces the entry instead of adding a second one.
    v.odometerKm.reset();
    const auto again = run(app->saveVehicle(v));
    EXPECT_FALSE(again.odometerUpdatedAt) << "a save without an odometer clears its time";
    EXPECT_EQ(app->vehicles().size(), 1u);
    EXPECT_TRUE(app->vehicles()[0].dirty) << "offline, it stays waiting for upload";
}

TEST_F(AppControllerTest, AnEditMadeWhileTheVehicleUploadsIsKeptAndSentAfter) {
    start();
    mer::Vehicle v = app->newVehicle({.nickname = QStringLiteral("Blue")});
    QStringList sent;
    service.routes["PUT /vehicles/" + v.id] = [&](const rt::HttpRequest& r) {
        rt::Json body = rt::Json::parse(r.body.toStdString());
        // The nickname in each upload is noted, which later shows what was sent and in which
        // order.
        sent << QString::fromStdString(body.value("nickname", std::string()));
        body["id"] = v.id.toStdString();
        service.vehicles = rt::Json{{"data", rt::Json::array({body})}};  // what the service lists from now on
        // The late answer holds the upload open, which gives the test time to save another edit in
        // between.
        return FakeAnswer::json(200, body).after(rt::seconds(5));
    };
    run(app->saveVehicle(v));  // its upload starts and waits for the answer
    // At most 40 steps of 100 ms, so 4 seconds in all. That is less than the 5 seconds the answer
    // takes, so the first upload is still unanswered when the loop ends.
    for (int step = 0; step < 40 && sent.isEmpty(); ++step) {
        QCoreApplication::processEvents();
        clock.advance(rt::milliseconds(100));
    }
    ASSERT_EQ(sent, QStringList{"Blue"});
    v.nickname = QStringLiteral("Green");
    run(app->saveVehicle(v));
    run(app->syncAll());
    // The answer to the first upload still says Blue. Taking it over would lose the edit, and
    // clearing the mark because of it would leave Green unsent; so a second upload has to follow.
    EXPECT_EQ(sent, (QStringList{"Blue", "Green"}));
    ASSERT_EQ(app->vehicles().size(), 1u);
    EXPECT_EQ(app->vehicles()[0].nickname, QStringLiteral("Green"));
    EXPECT_FALSE(app->vehicles()[0].dirty);
}

TEST_F(AppControllerTest, JoiningAVehicleAlreadyInTheGarageMakesItCurrentOnly) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a"), vehicleJson("b")}));
    service.vehicles = rt::Json{{"data", rt::Json::array({vehicleJson("a"), vehicleJson("b")})}};
    service.routes["POST /vehicle-invites/redeem"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, vehicleJson("b", "shared"));
    };
    start();
    run(app->joinSharedVehicle("CODE"));
    // The redeemed vehicle has an id the garage already holds, so the list must not grow a second
    // b.
    EXPECT_EQ(ids(), (QStringList{"a", "b"}));
    EXPECT_EQ(app->currentId(), "b");
}

TEST_F(AppControllerTest, VehiclePhotosAreKeptByTheirHash) {
    // A SHA-256 hash is 64 hex digits long; any such string will do as a name here.
    const QString hash(64, u'a');
    rt::Json v = vehicleJson("a");
    v["photo"] = {{"sha256", hash.toStdString()}};
    store("garage.vehicles", rt::Json::array({v}));
    start();
    service.routes["GET /vehicles/a/photo"] = [](const rt::HttpRequest&) { return FakeAnswer::status(200, "JPEG"); };
    EXPECT_EQ(run(app->vehiclePhoto(app->vehicles()[0])), QByteArray("JPEG"));
    // From here on the service cannot answer, so a photo that still comes back was kept on the
    // device.
    service.offline = true;
    EXPECT_EQ(run(app->vehiclePhoto(app->vehicles()[0])), QByteArray("JPEG")) << "read from the blob";
    // The same vehicle with another hash: the photo is looked up by hash and not by vehicle id, so
    // the blob kept above must not be returned for it.
    mer::Vehicle other = app->vehicles()[0];
    other.photoSha = QString(64, u'b');
    EXPECT_EQ(run(app->vehiclePhoto(other)), std::nullopt) << "offline without a blob";
    other.photoSha = QStringLiteral("../../etc/passwd");
    EXPECT_EQ(run(app->vehiclePhoto(other)), std::nullopt) << "a hash that is not one names no blob";
}

TEST_F(AppControllerTest, APhotoOfALocalVehicleWaitsForItsUploadAndIsKeptByItsHash) {
    rt::Json v = vehicleJson("a");
    v["_dirty"] = true;
    store("garage.vehicles", rt::Json::array({v}));
    const std::string hash(64, 'c');
    service.routes["POST /vehicles/a/photo"] = [hash](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"photo", {{"sha256", hash}}}});
    };
    // The service has to list a, because a pull removes a clean vehicle that is not listed, and a
    // is clean once its upload is through.
    service.vehicles = rt::Json{{"data", rt::Json::array({vehicleJson("a")})}};
    start();
    run(app->setVehiclePhoto("a", "PNG", "car.png"));
    // A line that is not found gives the end of the trace, so a missing upload fails the
    // comparison below instead of slipping through.
    const auto put = std::find(trace.begin(), trace.end(), QStringLiteral("PUT /vehicles/a"));
    const auto post = std::find(trace.begin(), trace.end(), QStringLiteral("POST /vehicles/a/photo"));
    EXPECT_TRUE(put < post) << "the vehicle reaches the service before its photo";
    EXPECT_EQ(app->vehicles()[0].photoSha, QString::fromStdString(hash));
    // The bytes handed in are kept under the hash the service answered with, so showing the photo
    // needs no download.
    EXPECT_EQ(blobs.blobs().at(QStringLiteral("vphoto-") + QString::fromStdString(hash)), "PNG");

    service.routes["POST /vehicles/a/photo"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"photo", {{"sha256", "../x"}}}});
    };
    // The hash goes into the vehicle and into the blob's name, so the answer is checked before
    // either is written.
    EXPECT_THROW(run(app->setVehiclePhoto("a", "PNG", "car.png")), mer::FormatError);
    EXPECT_EQ(app->vehicles()[0].photoSha, QString::fromStdString(hash)) << "nothing changes on a bad answer";
}

TEST_F(AppControllerTest, SimulationPushesALocalVehicleFirstAndPassesFailuresOn) {
    rt::Json v = vehicleJson("a");
    v["_dirty"] = true;
    store("garage.vehicles", rt::Json::array({v}));
    service.routes["POST /sim/vehicles/a/trigger"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"events", rt::Json::array()}});
    };
    service.events["a"] = {event(1, "dtc")};
    start();
    service.offline = false;
    // The service cannot simulate a vehicle it has not received, so the pending upload has to go
    // out first.
    run(app->triggerSimulation("misfire"));
    EXPECT_LT(std::find(trace.begin(), trace.end(), QStringLiteral("PUT /vehicles/a")),
              std::find(trace.begin(), trace.end(), QStringLiteral("POST /sim/vehicles/a/trigger")));
    // The trigger's own answer holds no events. The one found here comes from the event feed,
    // which is fetched after the trigger.
    EXPECT_EQ(app->feed("a").events.size(), 1u);
    const auto body = http.requestsTo("/api/v1/sim/vehicles/a/trigger").front().body;
    // The exact text matters: a seed that was not given is sent as null and not left out.
    EXPECT_EQ(body, R"({"scenario":"misfire","seed":null})");

    service.offline = true;
    // Unlike a sync pass, which keeps its failure in syncError(), this call throws, so the caller
    // who asked for the simulation learns that it did not run.
    EXPECT_THROW(run(app->triggerSimulation("misfire")), mer::NetworkException);
    EXPECT_FALSE(app->online());
}

// ---- push ----

TEST_F(AppControllerTest, PushRegistrationIsSentOncePerChange) {
    storeText("prefs.phoneReminders", "1");
    start();
    run(app->syncAll());  // a guest session
    // The token is set only after the first pass, so the first registration comes from the
    // explicit call below.
    pushToken = QStringLiteral("push-1");
    service.routes["PUT /me/push"] = [](const rt::HttpRequest&) { return FakeAnswer::status(204); };
    service.routes["DELETE /me/push"] = [](const rt::HttpRequest&) { return FakeAnswer::status(204); };
    run(app->syncPush());
    // The stored value notes what was last sent. It ends with a flag and the token, and while
    // nothing in it changes a further syncPush() sends nothing.
    const auto first = stored("push.sent");
    EXPECT_TRUE(first && first->endsWith("|false|push-1")) << first.value_or("none").toStdString();
    run(app->syncPush());
    EXPECT_EQ(count("PUT /me/push"), 1);
    run(app->setPushOffers(true));
    EXPECT_EQ(count("PUT /me/push"), 2) << QStringList(trace.begin(), trace.end()).join('\n').toStdString();
    run(app->stopPush());
    EXPECT_EQ(count("DELETE /me/push"), 1);
    // After the withdrawal the note is emptied, not removed, and a second stopPush() finds nothing
    // to take back.
    EXPECT_EQ(stored("push.sent"), "");
    run(app->stopPush());
    EXPECT_EQ(count("DELETE /me/push"), 1) << "nothing to withdraw";
    // An id that is not a number is dropped without a request, while 42 is reported.
    run(app->pushOpened("abc"));
    EXPECT_EQ(count("POST /me/push/opened"), 0);
    run(app->pushOpened("42"));
    EXPECT_EQ(count("POST /me/push/opened"), 1);
}

TEST_F(AppControllerTest, WorkshopLinksOfAnEarlierUserAreNotKept) {
    start();
    run(app->syncAll());
    // The slow answer leaves the load under way while the session is forgotten.
    service.delay = rt::Micros(1000);
    service.routes["GET /me/shops"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"personNo", "1"}});
    };
    service.routes["POST /auth/logout"] = [](const rt::HttpRequest&) { return FakeAnswer::status(204); };
    auto both = [](AppController* c) -> rt::Task<void> {
        // The load is started before the session ends but awaited after it, so its answer belongs
        // to a user who is gone by then.
        auto load = rt::SharedFuture<mer::MyShops>::start(c->loadMyShops());
        auto out = c->session().forgetSession();
        co_await std::move(out);
        const mer::MyShops got = co_await load;
        // EXPECT works inside a coroutine; ASSERT would not compile here, because it contains a
        // plain return.
        EXPECT_EQ(got.personNo, "1");
    };
    run(both(app.get()));
    // The caller who asked still gets the answer, but the controller does not keep it, or the next
    // user would see the workshops of the last one.
    EXPECT_FALSE(app->myShops());
}

// ---- account ----

TEST_F(AppControllerTest, DeletingTheAccountRemovesTheUsersKeysAndFiles) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    // Only the presence of these keys is checked later, so the same placeholder value serves for
    // all of them. The first four outlast the account, the other seven go with it.
    for (const char* k : {"prefs.locale", "catalog.active", "directory.json", "training.films", "prefs.themeId",
                          "prefs.pushOffers", "events.a", "log.a", "book.a", "ai.consent", "directory.city"})
        storeText(k, "1");
    // Five blobs of the user follow, each with a name of a different kind, and then one from the
    // catalogue that has to stay.
    run(blobs.write("vphoto-" + QString(64, u'a'), "p"));
    run(blobs.write("parking-a-0", "p"));
    run(blobs.write("ai-pack", "p"));
    run(blobs.write("dir-abc", "p"));
    run(blobs.write("desk-4-c.x", "p"));
    run(blobs.write("catalog-asset", "kept"));
    start();
    service.routes["DELETE /me"] = [](const rt::HttpRequest&) { return FakeAnswer::status(204); };
    run(app->deleteAccount(std::nullopt));
    const auto del = http.requestsTo("/api/v1/me");
    ASSERT_EQ(del.size(), 1);
    // No password was given, so the body is an empty object and not a null field.
    EXPECT_EQ(del[0].body, "{}");
    // These belong to the device or to content that is the same for everyone, so a new user can go
    // on with them.
    for (const char* k : {"device.id", "prefs.locale", "catalog.active", "directory.json", "training.films"})
        EXPECT_TRUE(stored(k)) << k;
    for (const char* k : {"prefs.themeId", "prefs.pushOffers", "events.a", "log.a", "book.a", "ai.consent",
                          "directory.city"})
        EXPECT_FALSE(stored(k)) << k;
    // Of the six blobs written above five are gone; the next line shows that the right one is
    // left.
    EXPECT_EQ(blobs.blobs().size(), 1u);
    EXPECT_TRUE(blobs.blobs().count("catalog-asset"));
    EXPECT_TRUE(app->vehicles().empty());
    EXPECT_TRUE(app->user() && app->user()->isGuest) << "a new guest session";
}

TEST_F(AppControllerTest, TheExportFollowsAFullSyncAndIsIndentedByTwo) {
    start();
    service.routes["GET /me/export"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"user", {{"name", "سارا"}}}, {"vehicles", rt::Json::array()}});
    };
    const QString text = run(app->exportAccount());
    // The name is written in its own letters and not as escapes, and an empty list stays on one
    // line.
    EXPECT_EQ(text, QString::fromUtf8("{\n  \"user\": {\n    \"name\": \"سارا\"\n  },\n  \"vehicles\": []\n}"));
    // The export is made by the service, so local changes have to reach it first or they would be
    // missing from the file.
    EXPECT_LT(std::find(trace.begin(), trace.end(), QStringLiteral("GET /health")),
              std::find(trace.begin(), trace.end(), QStringLiteral("GET /me/export")));
}

TEST_F(AppControllerTest, AFailedDeletionChangesNothing) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    storeText("ai.consent", "1");
    start();
    service.routes["DELETE /me"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(403, {{"error", {{"code", "wrong_password"}}}});
    };
    // The refusal reaches the caller as an exception. Local data is removed only after the service
    // has agreed, so the garage and the consent are still there below.
    EXPECT_THROW(run(app->deleteAccount(QStringLiteral("pw"))), mer::ApiException);
    EXPECT_EQ(ids(), QStringList{"a"});
    EXPECT_TRUE(app->aiConsented());
}

}  // namespace

namespace {

TEST(ChangeNotifierRules, ListenersMayLeaveWhileBeingToldAndDisposeSilencesAll) {
    // A local subclass gives the test a public way to call disposeNotifier().
    struct Notifier : mer::ChangeNotifier {
        void end() { disposeNotifier(); }
    } n;
    std::vector<int> heard;
    // Declared ahead of the first listener because that one captures it by reference; the real id
    // is filled in further down, before anyone is told.
    mer::ChangeNotifier::ListenerId second = 0;
    const auto first = n.addListener([&] {
        heard.push_back(1);
        n.removeListener(second);  // removed before its turn: not told
    });
    second = n.addListener([&] { heard.push_back(2); });
    n.notifyListeners();
    // The second listener was in the list when the round began, yet it is not called, so the
    // notifier has to check that a listener is still there before each call.
    EXPECT_EQ(heard, std::vector<int>{1});
    n.removeListener(first);
    // Both earlier listeners are gone by now, so the next round reaches this one alone.
    n.addListener([&] { heard.push_back(3); });
    n.notifyListeners();
    n.end();
    n.notifyListeners();
    // The last notification came after the disposal and added nothing; otherwise a second 3 would
    // stand at the end.
    EXPECT_EQ(heard, (std::vector<int>{1, 3}));
}

}  // namespace
