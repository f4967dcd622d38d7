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
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <functional>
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
    void settle(int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            host_->drawFrame();
            if (host_->layout()) host_->layout()->activate();
        }
    }
    tk::Element* find(const QString& key) const {
        const auto found = tk::testing::find::byKey(key).evaluate(host_->binding().rootElement());
        return found.empty() ? nullptr : found.front();
    }
    bool shows(const QString& key) const { return find(key) != nullptr; }
    // The first key in the tree that starts with `prefix`; empty when none.
    QString keyStarting(const QString& prefix) const {
        QString found;
        std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
            if (!found.isEmpty() || !e) return;
            if (const QString k = e->widget().key().value(); k.startsWith(prefix)) {
                found = k;
                return;
            }
            e->visitChildren(walk);
        };
        walk(host_->binding().rootElement());
        return found;
    }
    template <typename Pred>
    bool waitFor(Pred done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20000) settle(2);
        return done();
    }
    QWidget* viewBelow(tk::Element* e) const {
        if (!e) return nullptr;
        if (QWidget* v = host_->viewOf(e); v && (qobject_cast<QAbstractButton*>(v) || dynamic_cast<tk::qt::TapView*>(v))) return v;
        QWidget* found = nullptr;
        e->visitChildren([&](tk::Element* c) {
            if (!found) found = viewBelow(c);
        });
        return found;
    }
    // A mouse click in the middle of the real control keyed `key`.
    bool click(const QString& key) {
        QWidget* w = viewBelow(find(key));
        if (!w) return tapInTree(find(key));
        const QPointF at = QRectF(w->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
        settle(5);
        return true;
    }
    // A row the lazy list draws itself has no control of its own: its tap
    // goes to the element, as the list passes a click on it.
    bool tapInTree(tk::Element* e) {
        if (!e) return false;
        if (const auto t = e->widget().tapTarget(); t.onTap) {
            t.onTap();
            settle(5);
            return true;
        }
        bool done = false;
        e->visitChildren([&](tk::Element* c) {
            if (!done) done = tapInTree(c);
        });
        return done;
    }
    // Types `text` key by key into the real line edit keyed `key`; `enter` presses Return after it.
    bool type(const QString& key, const QString& text, bool enter = false) {
        QLineEdit* edit = nullptr;
        std::function<void(tk::Element*)> look = [&](tk::Element* e) {
            if (edit || !e) return;
            if (QWidget* v = host_->viewOf(e)) {
                edit = qobject_cast<QLineEdit*>(v);
                if (!edit) edit = v->findChild<QLineEdit*>();
                if (edit) return;
            }
            e->visitChildren(look);
        };
        look(find(key));
        if (!edit) return false;
        // A click puts the caret in the field, as a user (or a scanner's user) does.
        const QPointF at = QRectF(edit->rect()).center();
        QMouseEvent down(QEvent::MouseButtonPress, at, edit->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, edit->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &down);
        QCoreApplication::sendEvent(edit, &up);
        edit->setFocus();
        if (!edit->hasFocus()) {
            // A window the X server did not make active gets no focus event of its own.
            QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
            QCoreApplication::sendEvent(edit, &in);
        }
        settle(2);
        edit->selectAll();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
        if (enter) {
            QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &ret);
        }
        settle(5);
        return true;
    }
    QString textOf(const QString& key) const {
        tk::Element* e = find(key);
        if (!e) return {};
        QString out;
        std::function<void(tk::Element*)> walk = [&](tk::Element* x) {
            if (const auto* t = dynamic_cast<const tk::Text*>(&x->widget())) out += t->data;
            x->visitChildren(walk);
        };
        walk(e);
        return out;
    }
    void shot(const QString& name) {
        const QString path = QStringLiteral("%1/%2-%3.png").arg(QCoreApplication::applicationDirPath(), prefix, name);
        QImage img(host_->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        host_->render(&img);
        EXPECT_TRUE(img.save(path)) << path.toStdString();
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
