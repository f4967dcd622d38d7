#pragma once
// The real program's root in a real window for the workshop's walks: a fresh
// home folder, a manager of a verified workshop signed in before and in
// workshop mode, the real HTTP client against a loopback service.
#include "lib/controller/app_controller.h"
#include "lib/controller/secret_store.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/mervane_app.h"
#include "runtime/http_client.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/feature_fakes.h"
#include "tests/support/signed_in_workshop.h"
#include "tests/support/window_driver.h"
#include "tests/support/text_fit.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace shop_window_test {

class ShopProgramWindow {
public:
    // `serverUrl`: the loopback service; `staff`: the signed-in user it
    // answers; `shots`: the screenshots' name before the step.
    ShopProgramWindow(const QString& serverUrl, const rt::Json& staff, const QString& lang, const char* shots) : shots_(QString::fromLatin1(shots)) {
        qputenv("MERVANE_SERVER_URL", serverUrl.toUtf8());
        qputenv("MERVANE_HOME", home.path().toUtf8());
        blobs = std::make_unique<mer::FileBlobStore>(home.path());
        secrets = std::make_unique<mer::FileSecretStore>(home.filePath(QStringLiteral("secrets.json")));
        rt::waitFor(kv.setString(QStringLiteral("prefs.serverUrl"), serverUrl));
        // Signed in on this device before: the token is kept.
        mtest::seedSignedInWorkshop(kv, *secrets, staff, lang);
        mer::AppController::Deps d = wiring.deps(*blobs, kv, *secrets, *http, rt::Clock::system(), languages);
        d.defaultServerUrl = serverUrl;
        app = std::make_unique<mer::AppController>(std::move(d));
        mer::sim::runLive(app->init());
        tk::qt::installFonts();
        host = std::make_unique<tk::qt::Host>(std::make_shared<mer::MervaneApp>(*app), rt::Clock::system());
        host->resize(1000, 800);
        host->show();
        settle();
    }
    ~ShopProgramWindow() {
        host->setRoot(tk::SizedBox::shrink());
        settle(5);
        host.reset();
    }
    void settle(int frames = 20) { mtest::window::runFrames(*host, frames, {}); }
    tk::Element* find(const QString& key) const { return mtest::window::byKey(*host, key); }
    bool shows(const char* key) const { return find(QString::fromLatin1(key)) != nullptr; }
    template <typename Pred>
    bool waitFor(Pred done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20000) settle(2);
        return done();
    }
    QWidget* viewBelow(tk::Element* e) const { return mtest::window::clickable(*host, e, false); }
    // A mouse click in the middle of the real control keyed `key` (the first
    // one drawn: kept tabs hold hidden copies).
    bool click(const char* key) {
        QWidget* w = nullptr;
        const auto found = tk::testing::find::byKey(QString::fromLatin1(key)).evaluate(host->binding().rootElement());
        for (tk::Element* e : found)
            if (QWidget* v = viewBelow(e); v && v->isVisible()) {
                w = v;
                break;
            }
        // A row the list draws itself has no control of its own: its tap goes
        // to the element, as the list passes a click on it.
        if (!w) return !found.empty() && tapInTree(found.back());
        mtest::window::pressMiddle(w);
        settle(5);
        return true;
    }
    bool tapInTree(tk::Element* e) {
        if (!mtest::window::tapInTree(e)) return false;
        settle(5);
        return true;
    }
    // Types `text` key by key into the real line edit of the field keyed `key`.
    bool type(const char* key, const QString& text) {
        QLineEdit* edit = mtest::window::lineEditAt(*host, find(QString::fromLatin1(key)));
        if (!edit) return false;
        mtest::window::focus(edit);
        mtest::window::typeKeys(edit, text);
        settle(3);
        return true;
    }
    bool submit(const char* key) {
        QLineEdit* edit = mtest::window::lineEditAt(*host, find(QString::fromLatin1(key)));
        if (!edit) return false;
        mtest::window::pressReturn(edit);
        settle(3);
        return true;
    }
    bool back() {
        QWidget* w = mtest::window::topBackButton(*host);
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle(5);
        mtest::window::dropTypedIfAsked(*host, [this] { settle(5); });
        return true;
    }
    void shot(const QString& name) {
        const QString path = QStringLiteral("%1/%2-%3.png").arg(QCoreApplication::applicationDirPath(), shots_, name);
        mtest::window::settleLayout(*host);
        EXPECT_TRUE(host->grab().toImage().save(path)) << path.toStdString();
        mtest::expectNoTextCut(*host, path);
    }

    QString shots_;
    QTemporaryDir home;
    mer::MemoryKvStore kv;
    std::unique_ptr<mer::FileBlobStore> blobs;
    std::unique_ptr<mer::FileSecretStore> secrets;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    mtest::QuietWiring wiring;
    mtest::ListedLanguages languages{{QStringLiteral("en-IQ")}};
    std::unique_ptr<mer::AppController> app;
    std::unique_ptr<tk::qt::Host> host;
};

}  // namespace shop_window_test
