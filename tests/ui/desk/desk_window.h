#pragma once
// A desk screen in a real window on the X server of the test: the real
// controller over the real HTTP client against a loopback service (its
// address in MERVANE_SERVER_URL, a fresh MERVANE_HOME), fake platform
// services, and the user's clicks and key presses sent to the real Qt
// controls. Screenshots go to the test's build folder as `prefix`-NAME.png.
#include "lib/controller/app_controller.h"
#include "lib/controller/secret_store.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "runtime/http_client.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/window_driver.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace desktest {

// A JSON answer of the loopback service.
inline mtest::ScriptedReply json(const rt::Json& body, int status = 200) {
    mtest::ScriptedReply r = mtest::ScriptedReply::ok(QByteArray::fromStdString(body.dump()), "application/json");
    r.status = status;
    return r;
}

class DeskWindow {
public:
    explicit DeskWindow(mtest::LoopbackHttpServer& server, QString prefix = QStringLiteral("desk-e2e")) : prefix(std::move(prefix)) {
        qputenv("MERVANE_SERVER_URL", server.url("").toString().toUtf8());
        qputenv("MERVANE_HOME", home.path().toUtf8());
        blobs = std::make_unique<mer::FileBlobStore>(home.path());
        secrets = std::make_unique<mer::FileSecretStore>(home.filePath(QStringLiteral("secrets.json")));
        rt::waitFor(kv.setString("prefs.serverUrl", server.url("").toString()));
        mer::AppController::Deps d;
        d.blobs = blobs.get();
        d.kv = &kv;
        d.secrets = secrets.get();
        d.client = http.get();
        d.clock = &rt::Clock::system();
        d.defaultServerUrl = server.url("").toString();
        d.deviceLocales = [] { return QStringList{QStringLiteral("en-IQ")}; };
        app = std::make_unique<mer::AppController>(std::move(d));
        mer::sim::runLive(app->init());
    }
    ~DeskWindow() { close(); }

    void open(tk::WidgetPtr page, const QString& lang) {
        close();
        tk::qt::installFonts();
        host_ = std::make_unique<tk::qt::Host>(tk::SizedBox::shrink(), rt::Clock::system());
        host_->resize(900, 700);
        host_->show();
        host_->activateWindow();
        QCoreApplication::processEvents();
        host_->drawFrame();
        host_->setRoot(std::make_shared<mer::AppScope>(
            *app, tk::PlatformScope({.services = platform->services(),
                                     .child = tk::App({.home = std::move(page),
                                                       .themeMode = tk::ThemeMode::light,
                                                       .locale = tk::Locale{lang},
                                                       .localizationsDelegates = mer::appDelegates()})})));
        settle();
    }
    void close() {
        if (!host_) return;
        host_->setRoot(tk::SizedBox::shrink());
        settle(5);
        host_.reset();
    }
    void settle(int frames = 20) { mtest::window::runFrames(*host_, frames, {}); }
    tk::Element* find(const QString& key) const { return mtest::window::byKey(*host_, key); }
    bool shows(const QString& key) const { return find(key) != nullptr; }
    // The first key in the tree that starts with `prefix`; empty when none.
    QString keyStarting(const QString& prefix) const { return mtest::window::keyStarting(*host_, prefix); }
    template <typename Pred>
    bool waitFor(Pred done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20000) settle(2);
        return done();
    }
    QWidget* viewBelow(tk::Element* e) const { return mtest::window::clickable(*host_, e, false); }
    // A mouse click in the middle of the real control keyed `key`.
    bool click(const QString& key) {
        QWidget* w = viewBelow(find(key));
        if (!w) return tapInTree(find(key));
        mtest::window::pressMiddle(w);
        settle(5);
        return true;
    }
    // A row the lazy list draws itself has no control of its own: its tap
    // goes to the element, as the list passes a click on it.
    bool tapInTree(tk::Element* e) {
        if (!mtest::window::tapInTree(e)) return false;
        settle(5);
        return true;
    }
    // Types `text` key by key into the real line edit keyed `key`; `enter` presses Return after it.
    bool type(const QString& key, const QString& text, bool enter = false) {
        QLineEdit* edit = mtest::window::lineEditAt(*host_, find(key));
        if (!edit) return false;
        // A click puts the caret in the field, as a user (or a scanner's user) does.
        mtest::window::pressMiddle(edit);
        mtest::window::focus(edit);
        settle(2);
        edit->selectAll();
        mtest::window::typeKeys(edit, text, false);
        if (enter) mtest::window::pressReturn(edit);
        settle(5);
        return true;
    }
    QString textOf(const QString& key) const { return mtest::window::textBelow(find(key)); }
    void shot(const QString& name) {
        const QString path = QStringLiteral("%1/%2-%3.png").arg(QCoreApplication::applicationDirPath(), prefix, name);
        EXPECT_TRUE(mtest::window::savePicture(*host_, path)) << path.toStdString();
    }

    QString prefix;
    QTemporaryDir home;
    mer::MemoryKvStore kv;
    std::unique_ptr<mer::FileBlobStore> blobs;
    std::unique_ptr<mer::FileSecretStore> secrets;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    std::unique_ptr<mer::AppController> app;
    std::shared_ptr<tk::testing::FakePlatform> platform = tk::testing::FakePlatform::make();

private:
    std::unique_ptr<tk::qt::Host> host_;
};

}  // namespace desktest
