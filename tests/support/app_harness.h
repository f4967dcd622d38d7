#pragma once
// A real controller for screen tests: in-memory stores, a file secret store,
// the scripted fake service and the tester's fake clock. `wrap` puts a
// screen under the AppScope, so the screen reads this controller.
#include "lib/controller/app_controller.h"
#include "lib/controller/secret_store.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/app_scope.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_service.h"

#include <QTemporaryDir>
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

    // Builds the controller and runs its init to the end on the fake clock.
    // Change `service`, `kv`, `deviceLocales` or `hooks` before.
    mer::AppController& start() {
        app.reset();
        mer::AppController::Deps d;
        d.blobs = &blobs;
        d.kv = &kv;
        d.secrets = secrets.get();
        d.client = &http;
        d.clock = clock_;
        d.defaultServerUrl = QStringLiteral("http://127.0.0.1:9");
        d.deviceLocales = [this] { return deviceLocales; };
        d.hooks = hooks;
        app = std::make_unique<mer::AppController>(std::move(d));
        run(app->init());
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
    mer::FeatureHooks hooks;
    std::unique_ptr<mer::AppController> app;
};

}  // namespace mtest
