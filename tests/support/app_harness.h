#pragma once
// A real controller for screen tests: in-memory stores, a file secret store,
// the scripted fake service and the tester's fake clock. `wrap` puts a
// screen under the AppScope, so the screen reads this controller.
#include "lib/core/catalog/catalog_sync.h"
#include "lib/controller/app_controller.h"
#include "lib/controller/feature_wiring.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/controller/secret_store.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/app_scope.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_service.h"
#include "tests/support/feature_fakes.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

namespace mtest {

class AppHarness {
public:
    explicit AppHarness(rt::FakeClock& clock) : clock_(&clock), http(&clock) {
        service.trace = &trace;
        http.setHandler([this](const rt::HttpRequest& r) { return service.answer(r); });
        secrets = std::make_unique<mer::FileSecretStore>(dir.filePath(QStringLiteral("secrets.json")));
    }

    ~AppHarness() {
        // The drive monitor's loops sleep on the fake clock: let them end.
        if (!app) return;
        mer::DriveMonitor& monitor = app->features()->monitor();
        if (!features && monitor.phase() == mer::MonitorPhase::off) return;
        try {
            run(monitor.stop());
        } catch (...) {
        }
        const rt::Instant end = clock_->now() + rt::minutes(5);
        for (int guard = 0; guard < 100000; ++guard) {
            QCoreApplication::processEvents();
            const auto due = clock_->nextDue();
            if (!due || *due > end) break;
            clock_->advance(std::max(rt::Micros(0), *due - clock_->now()));
        }
    }

    // Builds the controller and runs its init to the end on the fake clock.
    // Change `service`, `kv`, `deviceLocales`, `withFeatures`, `devices`,
    // `appControl` or `fakePorts` before. The features (owner features, drive monitor,
    // guide, ...) are made with the controller; with `withFeatures` their
    // steps run as in the program and `features` is set, else every step of
    // theirs that the controller runs does nothing (the guide's app control
    // is then `appControl`).
    mer::AppController& start() {
        app.reset();
        mer::WiredFeatures wired(featureDevices());
        FakeFeatures::Options quiet;
        quiet.quiet = true;
        quiet.control = appControl;
        quiet.ports = fakePorts;
        FakeFeatures::Maker quietFeatures(featureDevices(), std::move(quiet));
        mer::FeatureMaker& made = withFeatures ? static_cast<mer::FeatureMaker&>(wired) : quietFeatures;
        mer::AppController::Deps d = testDeps(blobStore ? *blobStore : blobs, kvStore ? *kvStore : kv, *secrets, client ? *client : http, *clock_,
                                              push, sounds, made, languages_);
        d.defaultServerUrl = QStringLiteral("http://127.0.0.1:9");
        app = std::make_unique<mer::AppController>(std::move(d));
        features = withFeatures ? app->features() : nullptr;
        run(app->init());
        // The kept catalog is read on a worker thread after init.
        mer::sim::runLive(app->catalogSync().load());
        return *app;
    }

    // The screen under the controller's scope.
    tk::WidgetPtr wrap(tk::WidgetPtr screen) { return std::make_shared<mer::AppScope>(*app, std::move(screen)); }

    template <typename T>
    T run(rt::Task<T> task) {
        return mer::sim::runFaked(*clock_, std::move(task));
    }

    void storeText(const char* key, const char* value) {
        run(kv.setString(QString::fromLatin1(key), QString::fromLatin1(value)));
    }

private:
    rt::FakeClock* clock_;

public:
    QTemporaryDir dir;
    std::vector<QString> trace;
    FakeService service;
    FakeHttpClient http;
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    std::unique_ptr<mer::FileSecretStore> secrets;
    QStringList deviceLocales{QStringLiteral("en-US")};

private:
    FollowedLanguages languages_{deviceLocales};

public:
    FakePush push;
    FakeSounds sounds;
    std::optional<mer::AppControl> appControl;
    // The ports of the controller's actions while the features are quiet;
    // the features' own when none.
    mer::ActionPorts* fakePorts = nullptr;
    bool withFeatures = false;
    mer::SilentNoticeScheduler notices = mer::SilentNoticeScheduler::memoryOnly();
    // The program's links to the drive monitor's adapter, unless `devices`
    // names others.
    mer::ObdMonitorLinks obdLinks;
    mer::DesktopDevices desktop;
    // The features' devices: the desktop's silent ones with these.
    struct Devices {
        mer::NoticeScheduler* notices;
        mer::MonitorLinks* monitorLinks;
        mer::NoticeWording wording = mer::NoticeWording::none();
    };
    Devices devices{.notices = &notices, .monitorLinks = &obdLinks};
    mer::FeatureDevices featureDevices() {
        return mer::FeatureDevices::desktop(desktop, *devices.notices, *devices.monitorLinks, devices.wording);
    }
    // The controller's client when set (else `http`); set before start().
    rt::HttpClient* client = nullptr;
    // The controller's key-value store when set (else `kv`); set before start().
    mer::KvStore* kvStore = nullptr;
    // The controller's blob store when set (else `blobs`); set before start().
    mer::BlobStore* blobStore = nullptr;
    mer::AppFeatures* features = nullptr;
    std::unique_ptr<mer::AppController> app;
};

}  // namespace mtest
