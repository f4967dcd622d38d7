#pragma once
// A controller over in-memory stores, a file secret store, the fake clock and
// a scripted fake of the service that records every request and every
// feature step in one trace.
#include "lib/core/catalog/catalog_sync.h"
#include "lib/controller/app_controller.h"
#include "lib/controller/secret_store.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_service.h"
#include "tests/support/feature_fakes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrlQuery>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ctest {

using mtest::FakeAnswer;

using mtest::event;
using mtest::vehicleJson;
using mtest::FakeService;

struct AppFixture : ::testing::Test {
    QTemporaryDir dir;
    rt::FakeClock clock;
    mtest::FakeHttpClient http{&clock};
    std::vector<QString> trace;
    FakeService service;
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    std::unique_ptr<mer::FileSecretStore> secrets;
    QStringList deviceLocales{QStringLiteral("en-US")};
    std::optional<QString> pushToken;
    std::unique_ptr<mer::AppController> app;
    int notified = 0;

    void SetUp() override {
        service.trace = &trace;
        http.setHandler([this](const rt::HttpRequest& r) { return service.answer(r); });
        secrets = std::make_unique<mer::FileSecretStore>(dir.filePath(QStringLiteral("secrets.json")));
    }

    // The push service's token is `pushToken` at every ask.
    struct Push final : mer::PushDevice {
        explicit Push(AppFixture* f) : f_(f) {}
        rt::Task<std::optional<QString>> token() override {
            std::optional<QString> now = f_->pushToken;  // a copy: co_return moves from what it is given
            co_return now;
        }
        rt::Task<void> forget() override { co_return; }
        AppFixture* f_;
    };
    Push push{this};
    mtest::FakeSounds sounds;
    // The ports the features give the actions; the real ones when none.
    mer::ActionPorts* fakePorts = nullptr;
    mer::ObdMonitorLinks obdLinks;
    mer::SilentNoticeScheduler silentNotices = mer::SilentNoticeScheduler::memoryOnly();
    mer::DesktopDevices desktop;
    // The car titles of the controller started next.
    mer::VehicleTitler* titler = &mer::AppController::nicknameTitler();
    mtest::FollowedLanguages languages{deviceLocales};

    // The features' steps traced instead of run, every other one quiet.
    mtest::FakeFeatures::Maker features() {
        mtest::FakeFeatures::Options o;
        o.traced = QStringList{"ownerSync",      "refreshGuide",  "deliverInbox",  "syncOwnThemes", "assistantReview",
                               "figuresAfterSync", "dropOwnerData", "forgetParking", "refreshRepairs"};
        o.trace = &trace;
        o.quiet = true;
        o.ports = fakePorts;
        return mtest::FakeFeatures::Maker(mer::FeatureDevices::desktop(desktop, silentNotices, obdLinks, mer::NoticeWording::none()), std::move(o));
    }

    // The Deps of the controller started next, with the features of `maker`.
    mer::AppController::Deps deps(mer::FeatureMaker& maker) {
        mer::AppController::Deps d = mtest::testDeps(blobs, kv, *secrets, http, clock, push, sounds, maker, languages, *titler);
        d.defaultServerUrl = QStringLiteral("http://127.0.0.1:9");
        return d;
    }

    // A controller, its init run to the end.
    mer::AppController& start() {
        app.reset();
        mtest::FakeFeatures::Maker maker = features();
        app = std::make_unique<mer::AppController>(deps(maker));
        app->addListener([this] { ++notified; });
        run(app->init());
        // The kept catalog is read on a worker thread after init.
        mer::sim::runLive(app->catalogSync().load());
        return *app;
    }

    template <typename T>
    T run(rt::Task<T> task) {
        return mer::sim::runFaked(clock, std::move(task));
    }

    void store(const char* key, const rt::Json& value) { run(kv.setJson(QString::fromLatin1(key), value)); }
    void storeText(const char* key, const char* value) {
        run(kv.setString(QString::fromLatin1(key), QString::fromLatin1(value)));
    }
    std::optional<QString> stored(const char* key) const { return kv.getString(QString::fromLatin1(key)); }

    int count(const QString& line) const { return int(std::count(trace.begin(), trace.end(), line)); }
    int count(const char* line) const { return count(QString::fromLatin1(line)); }
    QStringList ids() const {
        QStringList out;
        for (const auto& v : app->vehicles()) out << v.id;
        return out;
    }
};

}  // namespace ctest
