// The features beside the controller's core, wired to a real controller over
// the scripted service: the drive-monitor hand-over to parking, live sharing,
// own themes in a sync pass, the guide step, the assistant's review after a
// pass, the work desk's trip and entries, the dashcam's car name.
#include "tests/controller/app_fixture.h"

#include "lib/core/catalog/catalog_sync.h"
#include "lib/controller/feature_wiring.h"
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/buyer/vin_read.h"
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/places/fix_stream.h"
#include "lib/core/carlog/places/parking.h"
#include "lib/core/carlog/places/trip_tracker.h"
#include "lib/core/dashcam/dashcam.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/looks/own_themes.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/obd/link/obd_link.h"
#include "lib/core/shifts/work_desk.h"
#include "runtime/time.h"
#include "tests/support/elm_sim_adapter.h"
#include "tests/support/elm_sim_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using ctest::FakeAnswer;
using ctest::vehicleJson;
using mer::AppFeatures;
using mer::MonitorPhase;
using mer::ParkedBy;

// A position service that always knows where the car is.
class HereSource final : public mer::ParkingSource {
public:
    // Keeps a reference, so the clock must outlive the source. The fixture's clock does, being a
    // member of the base.
    explicit HereSource(rt::Clock& clock) : clock_(clock) {}
    // The point is fixed but the time is read at each ask, so a fix is as fresh as the fake clock.
    rt::Task<std::optional<mer::ParkFix>> fix() override {
        co_return mer::ParkFix{mer::GeoPoint{33.3, 44.4}, 10, clock_.now()};
    }
    std::shared_ptr<mer::FixStream<mer::ParkFix>> follow() override {
        return std::make_shared<mer::EndedFixStream<mer::ParkFix>>();
    }

private:
    rt::Clock& clock_;
};

// Runs the controller with its real features, where the base's start() has their steps traced. Set
// `devices` and `options` first and then call startWired(), because both are read while the
// controller is being built. The tests then drive the features through `f` and move time on with
// runFor().
struct FeatureTest : ctest::AppFixture {
    mer::sim::ElmSimAdapter adapter;
    // The links are built over `adapter`, so it has to be declared before them.
    mtest::SimMonitorLinks links{adapter};
    std::unique_ptr<HereSource> here;
    mer::SilentNoticeScheduler notices = mer::SilentNoticeScheduler::memoryOnly();
    // Hides the base's member of the same name: start() still uses that one, while startWired()
    // uses this one.
    mer::DesktopDevices desktop;
    // The features' devices: the desktop's silent ones with these.
    struct Devices {
        // Pointers, so that a test can swap a device before startWired(). featureDevices()
        // dereferences both, so neither may be null.
        mer::ParkingSource* parkingSource;
        mer::TripSource* trips;
        mer::NoticeWording wording = mer::NoticeWording::none();
    };
    // Both defaults point into `desktop`, which is therefore declared earlier. SetUp() then
    // replaces the parking source with `here`.
    Devices devices{.parkingSource = &desktop.parking, .trips = &desktop.trips};
    // The features' summaries and car-book writes; the controller's own when
    // none.
    mtest::FakeFeatures::Options options;
    // Borrowed from `app` and set by startWired(). It stays null in a test that uses the base's
    // start(), which is why TearDown() checks it.
    AppFeatures* f = nullptr;

    void SetUp() override {
        AppFixture::SetUp();
        here = std::make_unique<HereSource>(clock);
        devices.parkingSource = here.get();
    }

    // Builds a new set of references at each call, so it picks up whatever `devices` points to at
    // that moment. The drive link and the monitor host are the desktop's in every test.
    mer::FeatureDevices featureDevices() {
        return mer::FeatureDevices{
            .notices = notices,
            .parkingSource = *devices.parkingSource,
            .trips = *devices.trips,
            .driveLink = desktop.driveLink,
            .monitorHost = desktop.monitorHost,
            .monitorLinks = links,
            .wording = devices.wording,
        };
    }

    void TearDown() override {
        // The monitor's loops sleep on the fake clock: let them end first.
        if (f) {
            run(f->monitor().stop());
            // Five minutes of fake time let sleeps that were pending at the stop run out while the
            // controller still exists; it is destroyed only after that.
            runFor(std::chrono::minutes(5));
        }
        app.reset();
    }

    // A controller with its real features (their steps run), before its init.
    mer::AppController& startWired() {
        // The old controller goes before the new one is built, so two never share the stores. `f`
        // pointed into the old one and is cleared with it. The stores belong to the fixture and
        // survive, which makes a second call act as a restart of the program.
        app.reset();
        f = nullptr;
        mtest::FakeFeatures::Maker maker(featureDevices(), options);
        app = std::make_unique<mer::AppController>(deps(maker));
        f = app->features();
        app->addListener([this] { ++notified; });
        run(app->init());
        // The kept catalog is read on a worker thread after init.
        mer::sim::runLive(app->catalogSync().load());
        return *app;
    }

    // The owner step traced instead of run (its own tests cover it).
    void quietOwner() {
        // The cast holds because startWired() makes the features with FakeFeatures::Maker. `f`
        // must be set, so call this after startWired() and before the first pass.
        auto& o = static_cast<mtest::FakeFeatures*>(f)->options();
        o.traced << QStringLiteral("ownerSync");
        o.trace = &trace;
    }

    void runFor(rt::Micros d) { mer::sim::runFakedFor(clock, d); }

    mer::sim::SimUnit& engine() { return adapter.car().unit(QStringLiteral("engine")); }
    // PID 0x0D carries the speed as one byte in km/h, so the value must lie within 0 to 255; a
    // larger one would wrap around.
    void speed(int kmh) { engine().pid(0x0D, {mer::sim::Bytes::value_type(kmh)}); }
    void rpm(int r) {
        // PID 0x0C carries quarter revolutions in two bytes, high byte first. 1500 rpm gives 6000,
        // or 0x1770, sent as 0x17 and 0x70. The largest value that fits is 16383 rpm.
        engine().pid(0x0C, {mer::sim::Bytes::value_type((r * 4) >> 8), mer::sim::Bytes::value_type((r * 4) & 0xFF)});
    }
    // Needs `f`, so it comes after startWired(). The host is there to make the settings name an
    // adapter; the connection itself is made through `links`, over the simulated one.
    void configureAdapter() {
        mer::MonitorConfig c;
        c.via = QStringLiteral("wifi");
        c.host = QStringLiteral("127.0.0.1");
        run(f->monitor().configure(c));
    }
    // Returns a copy for car "a", newest spot first. Ask again after each step, since an earlier
    // result does not follow the parking book.
    std::vector<mer::ParkedSpot> spots() { return f->parking().spots(QStringLiteral("a")); }
};

// ---- the drive monitor and parking ----

TEST_F(FeatureTest, ADriveMarksTheSpotLeftOnceAndParksTheCarWhenMonitoringEnds) {
    // The garage is stored before the controller starts, because init reads the vehicles from
    // there.
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    startWired();
    run(f->parking().setAuto(true));
    // An open spot must exist for the drive to leave. It is put by hand, which sets it apart from
    // the one the monitor adds later, marked ParkedBy::watch.
    run(f->parking().put(QStringLiteral("a"), mer::ParkFix{mer::GeoPoint{33, 44}, 5, clock.now()}, ParkedBy::hand));
    ASSERT_EQ(spots().size(), 1u);

    EXPECT_FALSE(run(f->startMonitor())) << "no adapter in the settings";
    EXPECT_EQ(f->monitor().phase(), MonitorPhase::off);
    configureAdapter();
    rpm(1500);
    speed(5);
    ASSERT_TRUE(run(f->startMonitor()));
    EXPECT_EQ(f->monitor().vehicleId(), "a") << "the current vehicle by default";
    runFor(std::chrono::seconds(30));
    ASSERT_EQ(f->monitor().phase(), MonitorPhase::live);
    EXPECT_FALSE(spots().front().leftAt) << "5 km/h is not a departure";

    // The only change from the step before is 5 to 12 km/h, so the speed alone must cause the
    // departure mark.
    speed(12);
    runFor(std::chrono::seconds(30));
    ASSERT_EQ(spots().size(), 1u);
    ASSERT_TRUE(spots().front().leftAt);
    // The exact instant is kept: a second mark at the same speed would move leftAt, though the
    // number of spots would stay the same.
    const rt::Instant leftAt = *spots().front().leftAt;
    EXPECT_TRUE(f->leftByDrive());
    runFor(std::chrono::seconds(30));  // still 12 km/h
    EXPECT_EQ(spots().front().leftAt, leftAt) << "one mark per drive";

    run(f->monitor().stop());
    // Parking goes on after stop() has returned, as it has to ask the source for a fix first. One
    // second of fake time lets it finish.
    runFor(std::chrono::seconds(1));
    ASSERT_EQ(spots().size(), 2u);
    EXPECT_EQ(spots().front().by, ParkedBy::watch);
    EXPECT_TRUE(spots().front().open());
    // The mark is cleared along with the parking, so the next drive can mark its own departure.
    EXPECT_FALSE(f->leftByDrive());
    runFor(std::chrono::seconds(30));
    EXPECT_EQ(spots().size(), 2u) << "parked once";
}

TEST_F(FeatureTest, WithAutomaticParkingOffADriveTouchesNoSpot) {
    // setAuto() is not called, so automatic parking has its default, off. The 40 km/h is well
    // above the 12 that counted as a departure in the test before, so speed cannot be the reason
    // that nothing happens.
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    startWired();
    configureAdapter();
    rpm(1500);
    speed(40);
    ASSERT_TRUE(run(f->startMonitor(QStringLiteral("a"))));
    runFor(std::chrono::seconds(30));
    run(f->monitor().stop());
    runFor(std::chrono::seconds(1));
    EXPECT_TRUE(spots().empty());
    EXPECT_FALSE(f->leftByDrive());
}

// The codes the monitor knows are those of the last scan the car answered: a
// scan it did not answer lists none, and makes no code of the car new.
TEST_F(FeatureTest, TheMonitorKnowsTheCodesOfTheLastScanTheCarAnswered) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    startWired();
    const auto scan = [](int hour, QStringList stored, bool answered) {
        mer::SavedScan s;
        s.at = rt::utcTime(2026, 5, 1, hour);
        s.stored = std::move(stored);
        s.answered = answered;
        return s;
    };
    run(app->scans().add(QStringLiteral("a"), scan(8, {QStringLiteral("P0420")}, true)));
    // This scan is the newer one, and its list is empty because the car gave no answer. Were it
    // taken as the known state, P0420 would be reported as new along with P0133.
    run(app->scans().add(QStringLiteral("a"), scan(9, {}, false)));
    configureAdapter();
    rpm(900);
    speed(0);
    // Service 0x03 lists the stored codes, two bytes each. With the top two bits zero the letter
    // is P, so 0x0420 reads as P0420 and 0x0133 as P0133.
    engine().codes(0x03, {0x0420, 0x0133});
    ASSERT_TRUE(run(f->startMonitor(QStringLiteral("a"))));
    runFor(std::chrono::seconds(30));
    QStringList alerted;
    // Other kinds of alert may be among the recent ones, so only code alerts that carry a code are
    // compared.
    for (const mer::MonitorAlert& a : f->monitor().recent())
        if (a.kind == mer::AlertKind::code && a.code) alerted << *a.code;
    EXPECT_EQ(alerted, QStringList{QStringLiteral("P0133")});
}

// The features cannot be made without one of their devices: each is a
// reference the caller must give.
template <typename Devices>
concept DevicesWithoutMonitorHost = requires(mer::NoticeScheduler& n, mer::ParkingSource& p, mer::TripSource& t,
                                             mer::ParkDriveLink& d, mer::MonitorLinks& l) {
    // A reference member left without an initializer makes the braces ill-formed, which turns the
    // concept false. It has to be a template: for a type that depends on no parameter, the same
    // expression would stop the build instead.
    Devices{.notices = n, .parkingSource = p, .trips = t, .driveLink = d, .monitorLinks = l,
            .wording = mer::NoticeWording::none()};
};
template <typename Devices>
concept WholeDevices = requires(mer::NoticeScheduler& n, mer::ParkingSource& p, mer::TripSource& t,
                                mer::ParkDriveLink& d, mer::MonitorHost& h, mer::MonitorLinks& l) {
    // The counterpart with the host given. It shows that the other concept fails for the missing
    // host and not for a misspelt name or a wrong order of the members.
    Devices{.notices = n, .parkingSource = p, .trips = t, .driveLink = d, .monitorHost = h, .monitorLinks = l,
            .wording = mer::NoticeWording::none()};
};
static_assert(WholeDevices<mer::FeatureDevices>);
static_assert(!DevicesWithoutMonitorHost<mer::FeatureDevices>);
// With reference members there is no default constructor either, so an empty set of devices cannot
// be made by accident.
static_assert(!std::is_default_constructible_v<mer::FeatureDevices>);

// The program's links reach the adapter the monitor's settings name, and
// none for settings that name none this edition can reach.
TEST(ObdMonitorLinks, TheSettingsAdapterOrNone) {
    mer::ObdMonitorLinks program;
    rt::FakeClock clock;
    mer::MonitorConfig wifi;
    wifi.via = QStringLiteral("wifi");
    wifi.host = QStringLiteral("127.0.0.1");
    wifi.port = 35001;
    const mer::DriveMonitor::LinkMaker make = program.linkFor(wifi, clock);
    ASSERT_TRUE(make);
    // The link is only made and asked for its settings; the test opens no connection, so nothing
    // has to listen on port 35001.
    const std::unique_ptr<mer::obd::ObdLink> link = make();
    const auto* tcp = dynamic_cast<const mer::obd::TcpObdLink*>(link.get());
    ASSERT_TRUE(tcp);
    EXPECT_EQ(tcp->host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(tcp->port(), 35001);

    // A copy of the working settings without the host, so the missing host alone must be why no
    // link is given.
    mer::MonitorConfig hostless = wifi;
    hostless.host.reset();
    mer::MonitorConfig ble;
    ble.via = QStringLiteral("ble");
    ble.address = QStringLiteral("A1");
    // Three ways to have no link: settings left at their defaults, wifi without a host, and a ble
    // adapter that does have an address.
    for (const mer::MonitorConfig& none : {mer::MonitorConfig{}, hostless, ble}) EXPECT_FALSE(program.linkFor(none, clock));
}

TEST_F(FeatureTest, StartingTheMonitorNeedsAVehicleAndAnAdapter) {
    startWired();
    // The adapter is configured so that only the vehicle is missing. The opposite case, a vehicle
    // without an adapter, is checked at the start of the first drive test.
    configureAdapter();
    EXPECT_FALSE(run(f->startMonitor())) << "an empty garage";
    EXPECT_EQ(f->monitor().phase(), MonitorPhase::off);
    // The refusal comes before any link is made, so a start that cannot succeed does not touch the
    // adapter.
    EXPECT_EQ(links.made, 0);
}

TEST_F(FeatureTest, LiveValuesAreSharedOnlyWithATokenAndNeverTwiceAtOnce) {
    startWired();
    int puts = 0;
    // The route key holds the decoded path, while the URL must carry the space as %20. An id with
    // a space shows that the id is encoded on its way into the URL.
    service.routes["PUT /vehicles/a b/live"] = [&](const rt::HttpRequest& r) {
        ++puts;
        EXPECT_TRUE(r.url.toString(QUrl::FullyEncoded).contains("/vehicles/a%20b/live"));
        return FakeAnswer::status(204);
    };
    // Without a token the call simply ends: no request and no exception.
    run(f->shareLive({{"speed", 40}}, QStringLiteral("a b")));
    EXPECT_EQ(puts, 0) << "no token yet";

    run(app->syncAll());  // a guest session
    ASSERT_TRUE(app->token());
    service.delay = std::chrono::seconds(2);
    // Spawned and not run, because run() would wait for the answer and the first upload would be
    // over before the second began.
    rt::spawn(f->shareLive({{"speed", 40}}, QStringLiteral("a b")));
    runFor(std::chrono::milliseconds(1));  // sent; its answer takes 2 s
    EXPECT_EQ(puts, 1);
    // This call returns while the first is still waiting. Its value 41 is dropped and not queued:
    // after three more seconds there is still one upload.
    run(f->shareLive({{"speed", 41}}, QStringLiteral("a b")));
    runFor(std::chrono::seconds(3));
    EXPECT_EQ(puts, 1) << "the second upload is dropped while the first is in flight";
    service.delay = rt::Micros(0);
    run(f->shareLive({{"speed", 42}}, QStringLiteral("a b")));
    EXPECT_EQ(puts, 2) << "the in-flight mark is cleared afterwards";

    service.routes["PUT /vehicles/a b/live"] = [](const rt::HttpRequest&) { return FakeAnswer::status(500); };
    // The error of a failed upload reaches the caller as an exception, so the in-flight mark has
    // to be cleared on that path as well.
    EXPECT_THROW(run(f->shareLive({{"speed", 1}}, QStringLiteral("a b"))), mer::ApiException);
    service.routes["PUT /vehicles/a b/live"] = [&](const rt::HttpRequest&) {
        ++puts;
        return FakeAnswer::status(204);
    };
    run(f->shareLive({{"speed", 2}}, QStringLiteral("a b")));
    EXPECT_EQ(puts, 3) << "a failed upload clears the mark too";
}

// ---- own themes and the guide in a sync pass ----

TEST_F(FeatureTest, OwnThemesGoUpInTheBackgroundAndComeBackWithEveryPass) {
    startWired();
    quietOwner();
    // Stands for what the service holds. The routes capture it by reference: the PUT and DELETE
    // answers change it, and the next GET returns the new state.
    rt::Json list = {{"themes", rt::Json::array()}};
    QList<QByteArray> sent;
    service.routes["GET /me/themes"] = [&](const rt::HttpRequest&) { return FakeAnswer::json(200, list); };

    // Without a token a saved theme stays on the device, selected.
    mer::ThemeRecipe recipe;
    recipe.name = QStringLiteral("Night");
    const QString id = run(app->saveOwnTheme(recipe));
    runFor(std::chrono::seconds(1));
    EXPECT_EQ(app->themeId(), QStringLiteral("my_") + id);
    EXPECT_EQ(app->activeTheme().id, QStringLiteral("my_") + id);
    // puts() holds the ids still waiting to go up. The theme is already in use while its id waits
    // here for a token.
    EXPECT_EQ(f->ownThemes().puts(), QStringList{id});
    EXPECT_EQ(count("GET /me/themes"), 0);

    // The pass sends it and takes the service's list.
    service.routes["PUT /me/themes/" + id] = [&](const rt::HttpRequest& r) {
        sent << r.body;
        // The service keeps what was sent under the local id.
        rt::Json theme = rt::Json::parse(r.body.toStdString());
        // The id comes back with the my_ prefix, the same form that themeId() uses. The pass must
        // match it to the local theme: one theme is expected in the list afterwards, not two, and
        // it stays selected.
        theme["id"] = "my_" + id.toStdString();
        theme["names"] = {{"ar", "ليل"}};
        list = {{"themes", rt::Json::array({theme})}, {"carThemeId", nullptr}};
        return FakeAnswer::status(204);
    };
    run(app->syncAll());
    EXPECT_FALSE(app->syncError()) << app->syncError().value_or("").toStdString();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(f->ownThemes().puts().isEmpty());
    ASSERT_EQ(f->ownThemes().list().size(), 1u);
    EXPECT_EQ(app->activeTheme().id, QStringLiteral("my_") + id);

    // A network failure of the theme step ends the pass as offline.
    service.routes["GET /me/themes"] = [](const rt::HttpRequest&) { return FakeAnswer::fail(QStringLiteral("reset")); };
    run(app->syncAll());
    EXPECT_EQ(app->syncError(), "offline");
    EXPECT_FALSE(app->online());

    // Deleting goes up at once with a token; sign-out forgets them all.
    service.routes["GET /me/themes"] = [&](const rt::HttpRequest&) { return FakeAnswer::json(200, list); };
    service.routes["DELETE /me/themes/" + id] = [&](const rt::HttpRequest&) {
        list = {{"themes", rt::Json::array()}};
        return FakeAnswer::status(204);
    };
    run(app->deleteOwnTheme(id));
    // The deletion is sent in the background after deleteOwnTheme() has returned, so time must
    // pass before the request shows in the trace.
    runFor(std::chrono::seconds(1));
    EXPECT_EQ(count("DELETE /me/themes/" + id), 1);
    EXPECT_TRUE(f->ownThemes().list().empty());
    EXPECT_NE(app->activeTheme().id, QStringLiteral("my_") + id) << "a deleted theme falls back to the default";

    // The list was emptied just above, so another theme is saved to give the sign-out something to
    // forget.
    run(app->saveOwnTheme(recipe, QStringLiteral("keep")));
    runFor(std::chrono::seconds(1));
    service.routes["POST /auth/logout"] = [](const rt::HttpRequest&) { return FakeAnswer::status(204); };
    run(app->logout());
    EXPECT_TRUE(f->ownThemes().list().empty());
    // The stored record must go too, or a restart would bring back the themes of the account that
    // signed out.
    EXPECT_FALSE(kv.getJson(QString::fromLatin1(mer::OwnThemes::kStoreKey)));
}

TEST_F(FeatureTest, AnUnreadableGuideKeepsTheKeptOneAndThePassGoesOn) {
    startWired();
    quietOwner();
    const char* good = R"({"lights": [{"id": "oil"}], "app": {"off": ["logos"]}})";
    // The colour is a number, which makes the guide unreadable. It also lists a second light, so
    // taking it over in full would show as two lights instead of one.
    const char* bad = R"({"lights": [{"id": "oil", "color": 7}, {"id": "abs"}]})";
    const char* body = good;
    service.routes["GET /diagnostics/guide"] = [&](const rt::HttpRequest&) {
        return FakeAnswer::status(200, QByteArray(body), {{"content-type", "application/json"}});
    };
    run(app->syncAll());
    ASSERT_EQ(f->guide().lights.size(), 1u);
    // The guide carries the remote app control the screens read.
    ASSERT_TRUE(app->control());
    EXPECT_TRUE(app->control()->isOff(QStringLiteral("logos")));
    EXPECT_FALSE(app->control()->isOff(QStringLiteral("obd")));
    const auto kept = stored("guide.json");

    // The route captured the pointer by reference, so this switches the answer of the next request
    // without a new route.
    body = bad;
    // Cleared so that the count of GET /store below covers the second pass alone.
    trace.clear();
    run(app->syncAll());
    EXPECT_EQ(f->guide().lights.size(), 1u);
    EXPECT_EQ(stored("guide.json"), kept);
    EXPECT_FALSE(app->syncError()) << app->syncError().value_or("").toStdString();
    EXPECT_EQ(count("GET /store"), 1) << "the pass went on with its next step";
    EXPECT_TRUE(app->lastDataSyncAt());

    // The kept guide is what a restart loads.
    startWired();
    EXPECT_EQ(f->guide().lights.size(), 1u);
}

// ---- the assistant's review after a pass ----

// Every car's summary names the car, under the stamp the test sets.
class StampedSummaries final : public mer::CarSummaries {
public:
    // Stands for the state of the car: a test changes it to make the car look changed, with the
    // summary's content left as it was.
    QString stamp = QStringLiteral("s1");
    std::optional<mer::CarSummary> carSummary(const QString& vehicleId) override {
        return mer::CarSummary{{{"vehicle", vehicleId.toStdString()}}, stamp};
    }
};

// Sets up one car, known to both the device and the service, and a review route that counts its
// calls. The routes read `access` at each request, so a test can change the rights before a pass
// without replacing a route.
struct ReviewTest : FeatureTest {
    int reviews = 0;
    rt::Json access = {{"available", false}, {"granted", false}};
    StampedSummaries summaries;
    QString& stamp = summaries.stamp;
    void SetUp() override {
        FeatureTest::SetUp();
        // Has to happen before startWired(), which hands the options to the features.
        options.summaries = &summaries;
        store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
        service.vehicles = rt::Json{{"data", rt::Json::array({vehicleJson("a")})}};
        service.routes["GET /me/ai"] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, access); };
        service.routes["POST /vehicles/a/ai/review"] = [this](const rt::HttpRequest& r) {
            ++reviews;
            EXPECT_EQ(rt::Json::parse(r.body.toStdString())["vehicle"], "a");
            rt::Json findings = rt::Json::array();
            // One urgent and one low finding, so a test can tell whether the priority decides
            // which of them becomes a notice.
            findings.push_back({{"title", "Brakes worn"}, {"priority", "high"}});
            findings.push_back({{"title", "Wash"}, {"priority", "low"}});
            rt::Json reply = rt::Json::object();
            reply["review"] = {{"summary", "ok"}, {"findings", findings}};
            reply["kind"] = "ai";
            return FakeAnswer::json(200, reply);
        };
    }
};

TEST_F(ReviewTest, WithoutAiTheSameCarIsAskedAgainOnlyAfterSixHoursOrAChange) {
    startWired();
    quietOwner();
    run(app->syncAll());
    EXPECT_EQ(reviews, 1);
    const auto asked = app->assistantView().asked(QStringLiteral("a"));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->stamp, "s1");

    clock.advance(std::chrono::hours(5));
    run(app->syncAll());
    EXPECT_EQ(reviews, 1) << "same stamp, a kept review, 5 hours";
    stamp = QStringLiteral("s2");
    run(app->syncAll());
    EXPECT_EQ(reviews, 2) << "the car changed";
    // Counted from the second review, which the changed stamp caused and which started the wait
    // again. The stamp stays s2 here, so only the time can be the reason for asking.
    clock.advance(std::chrono::hours(6) + std::chrono::seconds(1));
    run(app->syncAll());
    EXPECT_EQ(reviews, 3) << "6 hours passed";
    // A request kept in the future does not count.
    run(app->assistant().keepAsked(QStringLiteral("a"), stamp, clock.now() + std::chrono::hours(1)));
    run(app->syncAll());
    EXPECT_EQ(reviews, 4);
}

TEST_F(ReviewTest, WithAiAndConsentEveryPassAsksAndUrgentFindingsBecomeNoticesOnce) {
    access = {{"available", true}, {"granted", true}};
    // Consent is needed on both sides: `access` is the service's grant, and this is the one stored
    // on the device.
    storeText("ai.consent", "1");
    storeText("prefs.phoneReminders", "1");
    service.routes["GET /ai/pack"] = [](const rt::HttpRequest&) { return FakeAnswer::status(304); };
    std::vector<mer::PlannedNotice> written;
    // The wording records each notice it is asked to write, so the planned notice can be compared
    // with the one shown. The finding's title arrives as `detail` and becomes the body.
    devices.wording = mer::NoticeWording(
        [&](const mer::PlannedNotice& n) {
            written.push_back(n);
            return mer::NoticeText{QStringLiteral("Car check"), n.detail.value_or(QString())};
        },
        [] { return QStringLiteral("Reminders"); }, [](bool, QString) -> rt::Task<void> { co_return; });
    startWired();
    quietOwner();
    run(app->syncAll());
    // Fake time is not moved between the passes and the stamp stays the same, so under the
    // six-hour rule this one would not ask.
    run(app->syncAll());
    EXPECT_EQ(reviews, 2) << "the six-hour rule is for the rules-only review";
    ASSERT_EQ(notices.shown().size(), 1u) << "the urgent finding once, the low one never";
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].kind, "assistant");
    EXPECT_EQ(written[0].vehicleId, "a");
    EXPECT_EQ(written[0].day, rt::localDay(written[0].at));
    EXPECT_EQ(written[0].stage, 0);
    // The shown id is derived from the notice's key, so the same notice planned again gets the
    // same id.
    EXPECT_EQ(notices.shown()[0].id, mer::noticeId(written[0].key()));
    EXPECT_EQ(notices.shown()[0].payload, written[0].payload());
    EXPECT_EQ(notices.shown()[0].body, "Brakes worn");
}

TEST_F(ReviewTest, NothingIsAskedWithoutConsentAndAFailedReviewDoesNotEndThePass) {
    // The service grants access here and only the device's consent is missing, so that alone must
    // hold the request back.
    access = {{"available", true}, {"granted", true}};
    storeText("prefs.phoneReminders", "1");
    startWired();
    quietOwner();
    run(app->syncAll());
    EXPECT_EQ(reviews, 0) << "no consent";

    // Stored while the controller is running: the consent is looked up during the pass, so no
    // restart is needed.
    storeText("ai.consent", "1");
    service.routes["GET /ai/pack"] = [](const rt::HttpRequest&) { return FakeAnswer::status(304); };
    service.routes["POST /vehicles/a/ai/review"] = [](const rt::HttpRequest&) { return FakeAnswer::status(503); };
    run(app->syncAll());
    EXPECT_FALSE(app->syncError());
    EXPECT_TRUE(app->lastDataSyncAt());
    EXPECT_TRUE(notices.shown().empty());
    // Were the failed request kept, the same stamp would look like one already reviewed.
    EXPECT_FALSE(app->assistantView().asked(QStringLiteral("a"))) << "a failed request is not kept";
}

// ---- the work desk and the trip tracker ----

// Counts the car-book writes it is given, and keeps none.
class CountingEntries final : public mer::EntryWriter {
public:
    int written = 0;
    // The entry is dropped, so `written` is the only trace of a save that came through here.
    rt::Task<void> writeEntry(QString, QString, QString, rt::Json) override {
        ++written;
        co_return;
    }
    rt::Task<void> eraseEntry(QString, QString) override { co_return; }
};

TEST_F(FeatureTest, TheWorkDeskSavesThroughTheCarBookOrTheSaverStartUpGives) {
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    startWired();
    mer::ShiftStart s;
    s.app = QStringLiteral("careem");
    s.startKm = 1000;
    ASSERT_TRUE(run(f->work().start(QStringLiteral("a"), s)));
    const auto shift = f->work().running(QStringLiteral("a"));
    ASSERT_TRUE(shift);
    // With no writer in the options, the desk saves through the controller's own car book.
    EXPECT_FALSE(app->book().entries(QStringLiteral("a")).empty()) << "the shift lives in the car book";
    EXPECT_GT(notified, 0);

    // A writer given by start-up is used instead.
    CountingEntries entries;
    options.entries = &entries;
    // Starts over the same stores, so the shift begun above is still there, but it shows only once
    // whenRead() has loaded the car's book.
    startWired();
    EXPECT_FALSE(f->work().running(QStringLiteral("a"))) << "the book is not read yet: no shift shows";
    run(f->whenRead(QStringLiteral("a")));
    ASSERT_TRUE(f->work().running(QStringLiteral("a")));
    // The running shift is passed by value as it stands now. The pause is a save, and the count
    // shows that it went to the given writer.
    run(f->work().pause(QStringLiteral("a"), *f->work().running(QStringLiteral("a"))));
    EXPECT_EQ(entries.written, 1);
}

class HandStream final : public mer::FixStream<mer::TripFix> {
public:
    // The test calls this itself to deliver fixes at chosen places and times. A later listen()
    // replaces the earlier listener.
    std::function<void(const mer::TripFix&)> listener;
    void listen(std::function<void(const mer::TripFix&)> f) override { listener = std::move(f); }
    rt::Task<void> cancel() override { co_return; }
};

class HandTrips final : public mer::TripSource {
public:
    // Each start() hands out this same stream, so the test can reach the one the tracker listens
    // to.
    std::shared_ptr<HandStream> stream = std::make_shared<HandStream>();
    rt::Task<std::shared_ptr<mer::FixStream<mer::TripFix>>> start(QString, QString) override {
        co_return std::shared_ptr<mer::FixStream<mer::TripFix>>(stream);
    }
};

TEST_F(FeatureTest, AMeasuredShiftGetsTheKmOfItsTripWhenTheTripEnds) {
    HandTrips trips;
    devices.trips = &trips;
    store("garage.vehicles", rt::Json::array({vehicleJson("a")}));
    startWired();
    mer::ShiftStart s;
    s.app = QStringLiteral("careem");
    s.track = true;
    ASSERT_TRUE(run(f->work().start(QStringLiteral("a"), s)));
    ASSERT_TRUE(f->tripMeasuring());
    // Starting a tracked shift must already have subscribed to the stream; without a listener the
    // calls below would throw.
    ASSERT_TRUE(trips.stream->listener);
    const rt::Instant t0 = clock.now();
    // One degree of latitude is about 111194.93 m on a sphere of 6371 km radius. The 21 fixes make
    // 20 steps of 100 m, or 2 km. The longitude is constant, so its shrinking with latitude plays
    // no part, and the pace is a plausible 36 km/h.
    for (int i = 0; i <= 20; ++i)  // 2 km north in 100 m steps, 10 s apart
        trips.stream->listener(mer::TripFix{mer::GeoPoint{33.3 + i * 100 / 111194.93, 44.4}, 5, t0 + std::chrono::seconds(i * 10)});
    EXPECT_NEAR(f->tripKm(), 2.0, 0.01);

    run(f->finishTrip());
    EXPECT_FALSE(f->tripMeasuring());
    // Read again after the trip has ended, because the distance is written into the stored shift
    // and not into a copy taken earlier.
    const auto shift = f->work().running(QStringLiteral("a"));
    ASSERT_TRUE(shift);
    ASSERT_TRUE(shift->measuredKm);
    EXPECT_NEAR(*shift->measuredKm, 2.0, 0.01);
}

// ---- VIN reading ----

TEST_F(FeatureTest, AVinIsReadUnderTheSignInAndARefusedTokenIsRepairedOnce) {
    startWired();
    int asked = 0;
    service.routes["POST /vin/read"] = [&](const rt::HttpRequest& r) {
        ++asked;
        EXPECT_EQ(rt::Json::parse(r.body.toStdString())["vin"], "JTDBR32E720123456");
        // Only the first request is refused. The second must carry the same VIN and gets the
        // result, so the caller sees a normal answer and no error.
        if (asked == 1) return FakeAnswer::json(401, {{"error", {{"code", "unauthenticated"}}}});
        return FakeAnswer::json(200, {{"vin", {{"ok", true}}}, {"match", {{"sure", "make"}, {"makeId", "toyota"}}}});
    };
    const mer::VinRead got = run(f->readVin(QStringLiteral("JTDBR32E720123456")));
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.makeId, "toyota");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(service.registrations, 2) << "one registration for the first token, one after the refusal";
}

// ---- the dashcam's car name and start ----

// A car's title: its id and the language.
class IdTitler final : public mer::VehicleTitler {
public:
    // Both parts show in the result, so a test can see which car and which language were asked
    // for.
    QString title(const mer::Vehicle& v, const QString& lang) override { return v.id + u'/' + lang; }
};

TEST_F(FeatureTest, TheDashcamNamesTheCurrentCarInTheAppLanguage) {
    // Uses the base's start(), so `f` stays null in this test.
    start();
    EXPECT_EQ(app->dashCarName(), "") << "no vehicle";
    store("garage.vehicles", rt::Json::array({vehicleJson("a", "Taxi"), vehicleJson("b", "   ")}));
    start();
    // No current car is stored, so the first of the garage is taken.
    EXPECT_EQ(app->dashCarName(), "Taxi");
    storeText("garage.current", "b");
    start();
    EXPECT_EQ(app->dashCarName(), "") << "a blank name with the nickname titler";
    // Static, because the controller keeps using the titler until TearDown(), when the locals of
    // this test are gone.
    static IdTitler byId;
    titler = &byId;
    start();
    EXPECT_EQ(app->dashCarName(), "b/en");
    // The language changes under a running controller, and the name must follow without a restart.
    run(app->setLocaleChoice(QStringLiteral("ar")));
    EXPECT_EQ(app->dashCarName(), "b/ar");

    QTemporaryDir support;
    run(app->startDashCam(support.path()));
    EXPECT_FALSE(app->dashcam().filesFailed());
    // The name is handed on to the dashcam itself when it starts, in the language chosen by then.
    EXPECT_EQ(app->dashcam().carName(), "b/ar");
    EXPECT_FALSE(app->dashcam().busy()) << "automatic rounds are off by default";
}

}  // namespace
