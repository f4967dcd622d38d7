// The start-up sequence through fakes: the order of its steps, what it hands
// the controller, the root it shows, and the work after the first frame.
#include "lib/controller/feature_wiring.h"
#include "lib/controller/secret_store.h"
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/lifecycle.h"
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/app/startup.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_service.h"
#include "tests/support/feature_fakes.h"
#include "toolkit/testing/tester.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tk::testing;

namespace {

// Records what it is asked; the launch payload is scripted.
class RecordingScheduler : public mer::NoticeScheduler {
public:
    explicit RecordingScheduler(std::vector<QString>* log) : log_(log) {}
    rt::Task<bool> allowed() override { co_return true; }
    rt::Task<bool> askPermission() override { co_return true; }
    rt::Task<void> showNow(mer::ScheduledNotice) override { co_return; }
    rt::Task<int> replaceAll(std::vector<mer::ScheduledNotice> n) override { co_return int(n.size()); }
    rt::Task<void> openSystemSettings() override { co_return; }
    rt::Task<std::optional<QString>> launchPayload() override {
        log_->push_back(QStringLiteral("launchPayload"));
        if (failLaunch) throw std::runtime_error("no answer");
        co_return payload;
    }
    std::optional<QString> payload;
    bool failLaunch = false;

private:
    std::vector<QString>* log_;
};

class SilentOutput : public mer::SoundOutput {
public:
    rt::Task<void> stop() override { co_return; }
    rt::Task<void> play(QString) override { co_return; }
};

// The program's features, telling `log` when the controller's init loads the
// kept guide ("init") and when it plans the phone notices ("replan", which
// does nothing more).
class LoggedFeatures final : public mer::AppFeatures {
public:
    LoggedFeatures(mer::AppController& app, mer::FeatureDevices devices, std::vector<QString>* log)
        : AppFeatures(app, std::move(devices), mer::controllerCalls(app)), log_(log) {}
    void loadGuide() override {
        log_->push_back(QStringLiteral("init"));
        AppFeatures::loadGuide();
    }
    rt::Task<void> replanNotices() override {
        log_->push_back(QStringLiteral("replan"));
        co_return;
    }

private:
    std::vector<QString>* log_;
};

class StartupTest;

// The platform of a program over fakes; every step and every fake's first
// use goes to the test's log.
class FakeStartupPlatform final : public mer::StartupPlatform {
public:
    explicit FakeStartupPlatform(StartupTest& test) : t_(test) {}
    void setUpDesktop() override;
    rt::Task<std::unique_ptr<mer::KvStore>> openKv() override;
    std::unique_ptr<mer::NoticeScheduler> makeScheduler(mer::KvStore&) override;
    rt::Task<std::unique_ptr<mer::BlobStore>> openBlobs() override {
        co_return std::make_unique<mer::MemoryBlobStore>();
    }
    std::unique_ptr<rt::HttpClient> makeHttp() override;
    std::unique_ptr<mer::SecretStore> makeSecrets() override;
    std::unique_ptr<mer::DeviceSoundPlayer> makeSoundPlayer() override;
    std::unique_ptr<mer::AppFeatures> makeFeatures(mer::StartedApp& app, mer::AppController& controller) override;
    // The program's steps of the devices, each resume step also noted in
    // `resumed`.
    std::unique_ptr<mer::DeviceSteps> deviceSteps(mer::AppController& c, const QString& folder) override;

private:
    StartupTest& t_;
};

// The tester's window: the root is kept, work after a frame waits for the
// tester's next frame.
class FakeStartupHost final : public mer::StartupHost {
public:
    explicit FakeStartupHost(StartupTest& test) : t_(test) {}
    void showRoot(tk::WidgetPtr r) override;
    void afterFrame(std::function<void()> fn) override;

private:
    StartupTest& t_;
};

class StartupTest : public ::testing::Test {
protected:
    StartupTest() : t({.media = {.width = 800, .height = 600}}) { service.trace = &requests; }
    // The screen tree goes first, as the window does in the program.
    ~StartupTest() override { t.binding().teardown(); }

    // The parts of a program over fakes.
    mer::StartupParts parts() {
        return mer::StartupParts{
            .clock = t.clock(),
            .platform = platform,
            .host = host,
            .deviceLocales = languages,
            .lifecycle = events,
            .cameraReach = mer::DcReach::noSocket(),
            .supportFolder = dir.path(),
            .defaultServerUrl = QStringLiteral("http://127.0.0.1:9"),
            .onStep = [this](const QString& s) { log.push_back(u'#' + s); },
        };
    }

    void start() { mer::sim::runFaked(t.clock(), mer::startApp(parts(), app)); }

    friend class FakeStartupPlatform;
    friend class FakeStartupHost;
    WidgetTester t;
    QTemporaryDir dir;
    mtest::FakeService service;
    std::vector<QString> requests;
    std::vector<QString> log;
    std::vector<QString> resumed;
    mer::KvEntries initialKv;
    std::optional<QString> launchPayload;
    bool failLaunch = false;
    bool failKv = false;
    mer::LifecycleEvents events;
    mtest::ListedLanguages languages{{QStringLiteral("en-US")}};
    FakeStartupPlatform platform{*this};
    FakeStartupHost host{*this};
    tk::WidgetPtr root;
    mer::StartedApp app;
};

void FakeStartupPlatform::setUpDesktop() { t_.log.push_back(QStringLiteral("picker")); }

rt::Task<std::unique_ptr<mer::KvStore>> FakeStartupPlatform::openKv() {
    if (t_.failKv) throw std::runtime_error("the preferences cannot be read");
    co_return std::make_unique<mer::MemoryKvStore>(t_.initialKv);
}

std::unique_ptr<mer::NoticeScheduler> FakeStartupPlatform::makeScheduler(mer::KvStore&) {
    auto s = std::make_unique<RecordingScheduler>(&t_.log);
    s->payload = t_.launchPayload;
    s->failLaunch = t_.failLaunch;
    return s;
}

std::unique_ptr<rt::HttpClient> FakeStartupPlatform::makeHttp() {
    auto http = std::make_unique<mtest::FakeHttpClient>(&t_.t.clock());
    http->setHandler([this](const rt::HttpRequest& r) { return t_.service.answer(r); });
    return http;
}

std::unique_ptr<mer::SecretStore> FakeStartupPlatform::makeSecrets() {
    return std::make_unique<mer::FileSecretStore>(t_.dir.filePath(QStringLiteral("secrets.json")));
}

std::unique_ptr<mer::DeviceSoundPlayer> FakeStartupPlatform::makeSoundPlayer() {
    return std::make_unique<mer::DeviceSoundPlayer>(std::make_unique<SilentOutput>(), t_.dir.path());
}

std::unique_ptr<mer::AppFeatures> FakeStartupPlatform::makeFeatures(mer::StartedApp& app, mer::AppController& controller) {
    t_.log.push_back(QStringLiteral("features"));
    return mer::programFeatures(app, controller, [this](mer::AppController& c, mer::FeatureDevices devices) {
        return std::make_unique<LoggedFeatures>(c, std::move(devices), &t_.log);
    });
}

// The program's steps of the devices, each resume step noted in `resumed`.
class NotedSteps final : public mer::DeviceSteps {
public:
    NotedSteps(mer::AppController& c, const QString& folder, std::vector<QString>& resumed)
        : real_(c, folder), resumed_(resumed) {}
    void collectParking() override {
        resumed_.push_back(QStringLiteral("parking"));
        real_.collectParking();
    }
    void wakeDashCam() override {
        resumed_.push_back(QStringLiteral("dashcam"));
        real_.wakeDashCam();
    }
    void startDashCam() override { real_.startDashCam(); }

private:
    mer::ProgramDeviceSteps real_;
    std::vector<QString>& resumed_;
};

std::unique_ptr<mer::DeviceSteps> FakeStartupPlatform::deviceSteps(mer::AppController& c, const QString& folder) {
    return std::make_unique<NotedSteps>(c, folder, t_.resumed);
}

void FakeStartupHost::showRoot(tk::WidgetPtr r) {
    t_.log.push_back(QStringLiteral("showRoot"));
    t_.root = std::move(r);
}

void FakeStartupHost::afterFrame(std::function<void()> fn) { t_.t.binding().addPostFrameCallback(std::move(fn)); }

TEST_F(StartupTest, FirstStartRunsTheStepsInOrderAndShowsTheStartPage) {
    start();
    const std::vector<QString> expected{
        "#desktop", "picker", "#kv",   "#scheduler", "#blobs",        "#http",        "#sound",   "#controller",
        "#hooks",   "features",  "#init", "init",       "#root",        "showRoot", "#shared file",
        "#parking"};
    EXPECT_EQ(log, expected);

    mer::AppController& c = app.controller();
    EXPECT_TRUE(c.noticesSupported);
    // The features beside the core are wired and write their notices in the app language.
    ASSERT_NE(app.features(), nullptr);
    EXPECT_EQ(c.features(), app.features());
    EXPECT_TRUE(app.features()->noticeWording().offered());
    EXPECT_EQ(c.serverUrl(), QStringLiteral("http://127.0.0.1:9"));
    ASSERT_TRUE(app.features()->noticeWriter() && app.features()->channelNamer() && app.features()->channelHook());
    EXPECT_FALSE(app.features()->channelNamer()().isEmpty());
    EXPECT_EQ(resumed, std::vector<QString>{"parking"}) << "the start-up collects the parking spot";

    // The root: the start page on a first start, under the app's navigator.
    // The dash camera, the first sync and the poll start after its first frame.
    ASSERT_TRUE(root);
    t.pumpBare(root);
    EXPECT_EQ(std::vector<QString>(log.begin() + std::ptrdiff_t(expected.size()), log.end()),
              (std::vector<QString>{"#dashcam", "#sync", "#poll"}));
    EXPECT_TRUE(t.exists(find::byKey("first-start")));
    EXPECT_NE(mer::appNavigatorKey().currentState(), nullptr);

    // The first sync was started, and the poll runs every 15 seconds.
    t.pumpAndSettle();
    EXPECT_NE(std::find(requests.begin(), requests.end(), QStringLiteral("POST /devices/register")), requests.end());
    EXPECT_FALSE(c.syncError().has_value());
}

// A camera reach without its functions is refused as the controller is
// built: no root is shown and the program is not started.
TEST_F(StartupTest, ACameraReachThatCannotReachIsRefused) {
    mer::StartupParts p = parts();
    p.cameraReach = {};
    EXPECT_THROW(mer::sim::runFaked(t.clock(), mer::startApp(std::move(p), app)), std::invalid_argument);
    EXPECT_FALSE(app.started());
    EXPECT_FALSE(root);
}

TEST_F(StartupTest, OfflineStartStillShowsTheRootAndTheSyncSaysOffline) {
    service.offline = true;
    initialKv = {{"prefs.onboarded", "1"}};
    start();
    t.pumpBare(root);
    t.pump(rt::seconds(30));
    EXPECT_TRUE(t.exists(find::byKey("first-home")));
    EXPECT_EQ(app.controller().syncError(), std::optional<QString>(QStringLiteral("offline")));
    EXPECT_FALSE(app.controller().syncing());
    // What was stored before is still there.
    EXPECT_EQ(app.kv().getString(QStringLiteral("prefs.onboarded")), std::optional<QString>(QStringLiteral("1")));
}

TEST_F(StartupTest, PhoneRemindersAddTheLaunchNoticeTheReplanAndThePushChannels) {
    initialKv = {{"prefs.onboarded", "1"}, {"prefs.phoneReminders", "1"}, {"training.offered", "1"}};
    launchPayload = QStringLiteral("inbox:42#17");
    start();
    const std::vector<QString> tail(log.begin() + (std::find(log.begin(), log.end(), QStringLiteral("showRoot")) - log.begin()),
                                    log.end());
    EXPECT_EQ(tail, (std::vector<QString>{"showRoot", "#launch notice", "launchPayload", "replan", "#push channels",
                                          "#shared file", "#parking"}));
    // The notice that started the app opens its page once the first frame is up.
    t.pumpBare(root);
    EXPECT_EQ(log.back(), QStringLiteral("#poll"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 2) << t.routes().join(u',').toStdString();
    EXPECT_EQ(t.routes().last(), QStringLiteral("NotificationsScreen")) << "the notice's page";
    EXPECT_NE(std::find(requests.begin(), requests.end(), QStringLiteral("POST /me/push/opened")), requests.end())
        << "push id reported";
}

TEST_F(StartupTest, AFailingLaunchNoticeQueryCountsAsNone) {
    initialKv = {{"prefs.onboarded", "1"}, {"prefs.phoneReminders", "1"}, {"training.offered", "1"}};
    failLaunch = true;
    start();
    EXPECT_EQ(log.back(), QStringLiteral("#parking"));
    t.pumpBare(root);
    EXPECT_EQ(log.back(), QStringLiteral("#poll"));
    t.pumpAndSettle();
    // No notice's page opens (the shell's own offers may).
    EXPECT_FALSE(t.routes().contains(QStringLiteral("NotificationsScreen"))) << t.routes().join(u',').toStdString();
}

TEST_F(StartupTest, AFailingStoreEndsTheStartBeforeTheRoot) {
    failKv = true;
    EXPECT_THROW(start(), std::runtime_error);
    EXPECT_EQ(log, (std::vector<QString>{"#desktop", "picker", "#kv"}));
    EXPECT_FALSE(root);
    EXPECT_FALSE(app.started());
}

// A plain-http server off this machine would read the device secret and the
// passwords: the start ends before anything is sent, and the window says why
// in the language the user chose.
TEST_F(StartupTest, APlainHttpServerOffThisMachineIsRefusedBeforeAnythingIsSent) {
    initialKv = {{"prefs.serverUrl", "http://api.example.test:8080"}, {"prefs.locale", "fr"}, {"prefs.onboarded", "1"}};
    std::exception_ptr failure;
    try {
        start();
    } catch (const mer::ApiException& e) {
        EXPECT_EQ(e.code(), QStringView(mer::kServerInsecureCode));
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "the start goes on";
    EXPECT_TRUE(requests.empty()) << requests.front().toStdString();
    EXPECT_FALSE(root);
    ASSERT_TRUE(app.started());
    t.pumpBare(mer::startFailedRoot(failure, app.controller().localeCode()));
    ASSERT_TRUE(t.exists(find::byKey("start-failed")));
    EXPECT_TRUE(t.exists(find::text(mer::lookupAppLocalizations(u"fr")->errServerInsecure())));
}

TEST_F(StartupTest, ComingBackToTheFrontSyncsWhenStaleAndRunsTheOtherResumeSteps) {
    initialKv = {{"prefs.onboarded", "1"}};
    start();
    ASSERT_EQ(resumed, std::vector<QString>{"parking"}) << "the start-up's own collection";
    resumed.clear();
    t.pumpBare(root);
    t.pumpAndSettle();
    const auto syncs = [&] { return std::count(requests.begin(), requests.end(), QStringLiteral("GET /health")); };
    const auto first = syncs();
    ASSERT_GE(first, 1);

    // Away and back within 20 seconds of the start-up sync: no new sync, but
    // parking and the dashcam still run.
    events.setState(mer::AppLifeState::inactive);
    events.setState(mer::AppLifeState::paused);
    EXPECT_TRUE(resumed.empty());
    events.setState(mer::AppLifeState::resumed);
    EXPECT_TRUE(resumed.empty()) << "the resume steps come after the next frame";
    t.pumpAndSettle();
    EXPECT_EQ(syncs(), first);
    EXPECT_EQ(resumed, (std::vector<QString>{"parking", "dashcam"}));

    // Later, coming back syncs again.
    t.pump(rt::seconds(25));
    events.setState(mer::AppLifeState::hidden);
    events.setState(mer::AppLifeState::resumed);
    t.pumpAndSettle();
    EXPECT_GT(syncs(), first);
    EXPECT_EQ(resumed.size(), 4u);
}

}  // namespace

namespace startup_test {
std::function<mtest::FakeAnswer(const rt::HttpRequest&)> answers(rt::Json body) {
    return [body](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, body); };
}
}  // namespace startup_test

TEST_F(StartupTest, ThePassOfTheWiredProgramReadsRepairsFiguresOutlookAndScanCentre) {
    using startup_test::answers;
    initialKv = {{"prefs.onboarded", "1"}};
    service.user = {{"id", "u1"}, {"isGuest", false}};
    service.vehicles = rt::Json{{"data", rt::Json::array({mtest::vehicleJson("car-1")})}};
    service.routes[QStringLiteral("GET /me/shops")] = answers({{"shops", rt::Json::array({{{"id", 3}, {"shop", "Ali"}}})}});
    service.routes[QStringLiteral("GET /me/repairs")] = answers({{"data", rt::Json::array()}});
    // The owner's own collections, all empty.
    for (const char* part : {"records", "expenses", "entries", "documents", "reminders"})
        service.routes[QStringLiteral("GET /vehicles/car-1/") + QString::fromLatin1(part)] =
            answers({{"data", rt::Json::array()}, {"cursor", 0}});
    for (const char* part : {"similar", "prices", "stations", "parts-life", "outlook"})
        service.routes[QStringLiteral("GET /vehicles/car-1/") + QString::fromLatin1(part)] = answers(rt::Json::object());
    service.routes[QStringLiteral("GET /workshop/scan")] = answers({{"allowed", true}, {"center", "Scan Point"}});
    start();
    t.pumpBare(root);
    t.pumpAndSettle();
    const auto asked = [&](const char* line) {
        return std::find(requests.begin(), requests.end(), QString::fromLatin1(line)) != requests.end();
    };
    QStringList all;
    for (const QString& r : requests) all << r;
    EXPECT_FALSE(app.controller().syncing());
    EXPECT_EQ(app.controller().syncError(), std::nullopt);
    for (const char* line : {"GET /me/repairs", "GET /vehicles/car-1/similar", "GET /vehicles/car-1/prices",
                             "GET /vehicles/car-1/outlook", "GET /workshop/scan"})
        EXPECT_TRUE(asked(line)) << line << " in " << all.join(", ").toStdString();
    EXPECT_EQ(app.controller().carScansView().center(), std::optional<QString>(QStringLiteral("Scan Point")));
}
