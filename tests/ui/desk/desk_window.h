#pragma once
// A desk screen in a real window on the X server of the test: the real
// controller over the real HTTP client against a loopback service (its
// address in MERVANE_SERVER_URL, a fresh MERVANE_HOME), fake platform
// services, and the user's clicks and key presses sent to the real Qt
// controls. Screenshots go to the test's build folder as `prefix`-NAME.png.
// With a staff member (`Staff`), the whole program is shown from its root in
// workshop mode: the walks reach the desk's pages through the workshop
// shell's tabs and tiles, as a user does.
#include "lib/controller/app_controller.h"
#include "lib/controller/feature_wiring.h"
#include "lib/controller/secret_store.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/app/theme.h"
#include "runtime/http_client.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/feature_fakes.h"
#include "tests/support/signed_in_workshop.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/text_fit.h"
#include "tests/support/window_driver.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace desktest {

// A JSON answer of the loopback service.
inline mtest::ScriptedReply json(const rt::Json& body, int status = 200) {
    mtest::ScriptedReply r = mtest::ScriptedReply::ok(QByteArray::fromStdString(body.dump()), "application/json");
    r.status = status;
    return r;
}

// A staff member of a workshop, signed in on this device before (the service
// checks the session at start), with the program set to its workshop mode.
struct Staff {
    rt::Json user;
    QString lang = QStringLiteral("en");
};

// A staff member of the open workshop 7 with these rights.
inline rt::Json staffMember(std::vector<const char*> may) {
    rt::Json list = rt::Json::array();
    for (const char* m : may) list.push_back(m);
    return {{"id", "staff-1"},
            {"isGuest", false},
            {"shop", {{"id", 7}, {"name", "Karim Motors"}, {"type", "workshop"}, {"status", "verified"}, {"role", "owner"}, {"may", list}}}};
}

// What the workshop shell reads at start, for a service handler: the user,
// the home tab's counts and an empty job list; none for other requests.
inline std::optional<mtest::ScriptedReply> shellAnswer(const mtest::RecordedRequest& r, const rt::Json& user) {
    const QString line = QString::fromLatin1(r.method + ' ' + r.path());
    if (line == u"POST /api/v1/devices/register") return json({{"token", "t1"}, {"user", user}});
    if (line == u"GET /api/v1/me") return json({{"user", user}});
    if (line == u"GET /api/v1/health") return json({{"ok", true}});
    if (line == u"GET /api/v1/shop") return json({{"counts", {{"inShop", 0}, {"ready", 0}, {"late", 0}}}, {"today", rt::Json::array()}});
    if (line == u"GET /api/v1/shop/jobs") return json({{"data", rt::Json::array()}});
    return std::nullopt;
}

// The real clock for the program and its window, which a walk can move on
// at once past a wait the program counts in its own time (how long ago the
// service last failed, a write's back-off, the shell's periodic sync)
// instead of sitting it out: a timer due by then fires right away. Until it
// is moved it runs exactly as the real clock.
class ShiftedClock : public rt::Clock {
public:
    ShiftedClock() = default;
    ShiftedClock(const ShiftedClock&) = delete;
    ShiftedClock& operator=(const ShiftedClock&) = delete;
    ~ShiftedClock() override {
        for (const auto& [id, e] : timers_) rt::Clock::system().cancelTimer(e.real);
    }
    rt::Instant now() const override { return rt::Clock::system().now() + shift_; }
    TimerId startTimer(rt::Micros delay, std::function<void()> fn, bool repeat = false) override {
        const TimerId id = nextId_++;
        timers_[id] = Entry{.due = now() + delay, .period = delay, .repeat = repeat, .fn = std::move(fn), .real = 0};
        arm(id);
        return id;
    }
    void cancelTimer(TimerId id) override {
        const auto it = timers_.find(id);
        if (it == timers_.end()) return;
        rt::Clock::system().cancelTimer(it->second.real);
        timers_.erase(it);
    }
    // From now on the time reads `d` later; the timers due by then fire as
    // soon as the event loop runs.
    void moveOn(rt::Micros d) {
        shift_ += d;
        std::vector<TimerId> ids;
        for (const auto& [id, e] : timers_) ids.push_back(id);
        for (const TimerId id : ids) {
            rt::Clock::system().cancelTimer(timers_.at(id).real);
            arm(id);
        }
    }

private:
    struct Entry {
        rt::Instant due;
        rt::Micros period{0};
        bool repeat = false;
        std::function<void()> fn;
        TimerId real = 0;  // the real clock's timer that fires it
    };
    void arm(TimerId id) {
        Entry& e = timers_.at(id);
        e.real = rt::Clock::system().startTimer(std::max(rt::Micros{0}, e.due - now()), [this, id] { fire(id); });
    }
    void fire(TimerId id) {
        const auto it = timers_.find(id);
        if (it == timers_.end()) return;
        // A copy: the call may cancel or restart its own timer.
        const std::function<void()> fn = it->second.fn;
        if (it->second.repeat) {
            it->second.due = now() + it->second.period;
            arm(id);
        } else {
            timers_.erase(it);
        }
        fn();
    }

    rt::Micros shift_{0};
    TimerId nextId_ = 1;
    std::map<TimerId, Entry> timers_;
};

class DeskWindow {
public:
    // With `features` the owner's features (log, reminders, guide, drive
    // monitor, ...) are wired as the program's start-up wires them.
    explicit DeskWindow(mtest::LoopbackHttpServer& server, QString prefix = QStringLiteral("desk-e2e"), std::optional<Staff> staff = std::nullopt,
                        bool features = false)
        : prefix(std::move(prefix)) {
        qputenv("MERVANE_SERVER_URL", server.url("").toString().toUtf8());
        qputenv("MERVANE_HOME", home.path().toUtf8());
        blobs = std::make_unique<mer::FileBlobStore>(home.path());
        secrets = std::make_unique<mer::FileSecretStore>(home.filePath(QStringLiteral("secrets.json")));
        rt::waitFor(kv.setString("prefs.serverUrl", server.url("").toString()));
        if (staff) mtest::seedSignedInWorkshop(kv, *secrets, staff->user, staff->lang);
        mer::WiredFeatures wired(mer::FeatureDevices::desktop(wiring.desktop, notices, wiring.links, mer::NoticeWording::none()));
        mer::AppController::Deps d = features ? wiring.deps(*blobs, kv, *secrets, *http, clock, languages, wired)
                                              : wiring.deps(*blobs, kv, *secrets, *http, clock, languages);
        d.defaultServerUrl = server.url("").toString();
        app = std::make_unique<mer::AppController>(std::move(d));
        mer::sim::runLive(app->init());
    }
    ~DeskWindow() { close(); }

    void open(tk::WidgetPtr page, const QString& lang) {
        close();
        tk::qt::installFonts();
        host_ = std::make_unique<tk::qt::Host>(tk::SizedBox::shrink(), clock);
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
    // The whole program from its root (the workshop shell for a staff member),
    // with the fake platform services where the host gives the real ones.
    void openProgram() {
        close();
        tk::qt::installFonts();
        host_ = std::make_unique<tk::qt::Host>(tk::PlatformScope({.services = platform->services(), .child = std::make_shared<mer::MervaneApp>(*app)}),
                                               clock);
        host_->resize(1000, 800);
        host_->show();
        host_->activateWindow();
        settle();
    }
    // The shell's tab with this id ("place-more", "place-jobs").
    bool tab(const QString& id) { return waitFor([&] { return shows(QStringLiteral("nav-") + id); }) && click(QStringLiteral("nav-") + id); }
    // The tile of the shell's more tab with this key ("more-cash").
    bool tile(const QString& key) { return tab(QStringLiteral("place-more")) && waitFor([&] { return visible(key); }) && click(key); }
    // The back button of the page on top, clicked.
    bool back() {
        QWidget* w = mtest::window::topBackButton(*host_);
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle(10);
        mtest::window::dropTypedIfAsked(*host_, [this] { settle(10); });
        return true;
    }
    // Back until the workshop shell is on top again. Each press waits for the
    // page it leaves to go: on a busy machine a press made while a page still
    // slides in is lost, as a user's would be, and the user presses again.
    bool toShell() {
        const auto onShell = [&] { return visible(QStringLiteral("place-title")); };
        for (int i = 0; i < 12 && !onShell(); ++i) {
            QWidget* leaving = mtest::window::topBackButton(*host_);
            if (!leaving || !back()) {
                settle(10);
                continue;
            }
            waitFor([&] { return onShell() || mtest::window::topBackButton(*host_) != leaving; }, 1500);
        }
        return waitFor(onShell);
    }
    bool showsText(const QString& part) const { return !tk::testing::find::textContaining(part).evaluate(host_->binding().rootElement()).empty(); }
    // Every shown scroll area of the window scrolled to its end, as a user
    // drags the scroll bar down (a lazy list grows as it goes).
    void scrollToEnd() {
        for (int round = 0; round < 4; ++round) {
            for (QAbstractScrollArea* area : host_->findChildren<QAbstractScrollArea*>())
                if (area->isVisible()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            settle(5);
        }
    }
    // The scroll areas of the window scrolled so that the view of `key` is in sight.
    void scrollTo(const QString& key) {
        QWidget* w = shownView(key);
        if (!w) return;
        for (QAbstractScrollArea* area : host_->findChildren<QAbstractScrollArea*>())
            if (area->isVisible() && area->viewport()->isAncestorOf(w)) {
                const int y = w->mapTo(area->viewport(), QPoint(0, 0)).y();
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + y - 8);
            }
        settle(5);
    }
    // Something keyed `key` whose real view is shown.
    bool visible(const QString& key) const { return shownView(key) != nullptr; }
    // The first real view at or below something keyed `key` that is shown, or null.
    QWidget* shownView(const QString& key) const {
        std::function<QWidget*(tk::Element*)> viewIn = [&](tk::Element* e) -> QWidget* {
            if (QWidget* v = host_->viewOf(e)) return v;
            QWidget* found = nullptr;
            e->visitChildren([&](tk::Element* c) {
                if (!found) found = viewIn(c);
            });
            return found;
        };
        for (tk::Element* e : tk::testing::find::byKey(key).evaluate(host_->binding().rootElement()))
            if (QWidget* v = viewIn(e); v && v->isVisible()) return v;
        return nullptr;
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
    bool waitFor(Pred done, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) settle(2);
        return done();
    }
    // Clicks `key` until `done` holds, at most three times: a click that
    // lands while the page is still rebuilding from its load is lost, as a
    // user's would be, and the user clicks again.
    template <typename Pred>
    bool clickUntil(const QString& key, Pred done) {
        for (int i = 0; i < 3; ++i) {
            if (done()) return true;
            if (waitFor([&] { return done() || visible(key); }) && !done() && click(key) && waitFor(done, 7000)) return true;
        }
        return done();
    }
    QWidget* viewBelow(tk::Element* e) const { return mtest::window::clickable(*host_, e, false); }
    // A mouse click in the middle of the real control keyed `key`.
    bool click(const QString& key) {
        QWidget* w = visibleView(key);
        if (!w) w = viewBelow(find(key));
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
        if (!edit) return typeLines(key, text);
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
    // Types `text` key by key into the real multi-line box keyed `key`.
    bool typeLines(const QString& key, const QString& text) {
        QPlainTextEdit* box = nullptr;
        std::function<void(tk::Element*)> look = [&](tk::Element* x) {
            if (box || !x) return;
            if (QWidget* v = host_->viewOf(x)) {
                box = qobject_cast<QPlainTextEdit*>(v);
                if (!box) box = v->findChild<QPlainTextEdit*>();
                if (box) return;
            }
            x->visitChildren(look);
        };
        look(find(key));
        if (!box) return false;
        mtest::window::pressMiddle(box->viewport());
        box->setFocus();
        settle(2);
        box->selectAll();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(box, &press);
        }
        settle(5);
        return true;
    }
    // A key (Qt::Key_F5) pressed on the real control keyed `key`; it goes up
    // to the controls around it as a key the control leaves alone does.
    bool pressKey(const QString& key, int qtKey) {
        QWidget* w = shownView(key);
        if (!w) return false;
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        settle(5);
        return true;
    }
    // The real control keyed `key` is shown and takes clicks.
    bool enabled(const QString& key) const {
        QWidget* w = visibleView(key);
        return w && w->isEnabled();
    }
    QString textOf(const QString& key) const { return mtest::window::textBelow(find(key)); }
    void shot(const QString& name) {
        const QString path = QStringLiteral("%1/%2-%3.png").arg(QCoreApplication::applicationDirPath(), prefix, name);
        EXPECT_TRUE(mtest::window::savePicture(*host_, path)) << path.toStdString();
        // Every text in the picture has the room its lines need.
        mtest::expectNoTextCut(*host_, path);
    }

    ShiftedClock clock;  // the program's
    QString prefix;
    QTemporaryDir home;
    mer::MemoryKvStore kv;
    mer::SilentNoticeScheduler notices = mer::SilentNoticeScheduler::memoryOnly();  // the features' (with `features`)
    std::unique_ptr<mer::FileBlobStore> blobs;
    std::unique_ptr<mer::FileSecretStore> secrets;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    mtest::QuietWiring wiring;
    mtest::ListedLanguages languages{{QStringLiteral("en-IQ")}};
    std::unique_ptr<mer::AppController> app;
    std::shared_ptr<tk::testing::FakePlatform> platform = tk::testing::FakePlatform::make();

private:
    // The first real control keyed `key` that is shown (kept tabs and pages
    // under the top one hold hidden copies).
    QWidget* visibleView(const QString& key) const {
        for (tk::Element* e : tk::testing::find::byKey(key).evaluate(host_->binding().rootElement()))
            if (QWidget* v = viewBelow(e); v && v->isVisible()) return v;
        return nullptr;
    }

    std::unique_ptr<tk::qt::Host> host_;
};

}  // namespace desktest
