// The host program: its window, its plug-ins and the program itself.
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/app/startup.h"
#include "macos/Runner/app_start.h"
#include "macos/Runner/generated_plugin_registrant.h"
#include "macos/Runner/home_claim.h"
#include "macos/Runner/host_app.h"
#include "macos/Runner/main_window.h"
#include "runtime/channel.h"
#include "runtime/clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_paths.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/tester.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Records what is registered, in order, without registering anything.
class RecordingRegistry : public rt::PluginRegistry {
public:
    void add(const QString& key, std::shared_ptr<rt::Plugin> plugin) override {
        keys.push_back(key);
        plugins.push_back(std::move(plugin));
    }
    std::vector<QString> keys;
    std::vector<std::shared_ptr<rt::Plugin>> plugins;
};

const std::vector<QString> kPluginOrder = {
    "AudioPlayerPlugin",  "FilePickerPlugin",  "FileSelectorPlugin", "PushCorePlugin",
    "PushMessagingPlugin", "LocalNotificationsPlugin", "LocationPlugin", "GoogleSignInPlugin",
    "PackageInfoPlugin",  "PrintingPlugin",    "SharePlugin",        "PreferencesPlugin",
    "SpeechToTextPlugin", "UrlLauncherPlugin", "BackgroundWorkPlugin",
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("MERVANE_HOME", home.path().toUtf8());
    }
    void TearDown() override { qunsetenv("MERVANE_HOME"); }

    // Runs the event loop briefly so window events are delivered.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    QTemporaryDir home;
};

// Starts the program offscreen on `home`, to quit by itself after `quitAfterMs`.
// Nothing listens at its service address: it starts offline and sends nothing out.
void startProgram(QProcess& p, const QString& home, int quitAfterMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MERVANE_HOME", home);
    env.insert("MERVANE_QUIT_AFTER_MS", QString::number(quitAfterMs));
    env.insert("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    p.setProcessEnvironment(env);
    p.start(mtest::buildDir() + QStringLiteral("/macos/Runner/mervane"), {});
}

TEST_F(HostTest, FirstStartHasItsSizesAndTheFrameComesBackNextTime) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect left;
    {
        RecordingRegistry plugins;
        MainWindow w(plugins);
        EXPECT_EQ(w.windowTitle(), "Mervane");
        EXPECT_EQ(w.geometry(), MainWindow::centredRect(QSize(1280, 820), screen));
        w.show();
        settle();
        // Shown before any page was given to it: the placeholder.
        EXPECT_NE(dynamic_cast<tk::qt::Host*>(w.centralWidget()), nullptr);
        const QSize decoration = w.frameGeometry().size() - w.geometry().size();
        EXPECT_EQ(w.minimumSize() + decoration, QSize(900, 600));
        EXPECT_EQ(w.size(), QSize(1280, 820));

        // Cannot be made smaller than the minimum frame.
        w.resize(500, 300);
        settle();
        EXPECT_EQ(w.frameGeometry().size(), QSize(900, 600));

        w.setGeometry(40, 30, 1000, 700);
        settle();
        left = w.geometry();
        w.close();
    }
    EXPECT_EQ(left, QRect(40, 30, 1000, 700));

    RecordingRegistry plugins;
    MainWindow again(plugins);
    EXPECT_EQ(again.geometry(), left);
    again.show();
    settle();
    EXPECT_EQ(again.geometry(), left);
}

TEST_F(HostTest, SavedFrameOffEveryScreenFallsBackToTheCentre) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        RecordingRegistry plugins;
        MainWindow w(plugins);
        w.show();
        settle();
        w.setGeometry(screen.right() + 5000, 40, 1000, 700);  // a screen that has since gone
        settle();
        w.close();
    }
    RecordingRegistry plugins;
    MainWindow again(plugins);
    EXPECT_EQ(again.geometry(), MainWindow::centredRect(QSize(1280, 820), screen));
}

TEST(MainWindowLayout, FirstFrameIsCentredAndKeepsItsTopLeftOnScreen) {
    struct Case {
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), QRect(320, 130, 1280, 820)},
        {QRect(0, 25, 1440, 875), QRect(80, 52, 1280, 820)},      // menu bar at the top
        {QRect(1920, 0, 2560, 1440), QRect(2560, 310, 1280, 820)}, // second screen
        {QRect(0, 0, 800, 600), QRect(0, 0, 1280, 820)},          // smaller than the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available.width());
        EXPECT_EQ(MainWindow::centredRect(QSize(1280, 820), c.available), c.expected);
    }
}

TEST_F(HostTest, PluginsAreRegisteredOnceEachInOrderDuringWindowSetUp) {
    RecordingRegistry direct;
    RegisterGeneratedPlugins(direct);
    EXPECT_EQ(direct.keys, kPluginOrder);

    RecordingRegistry viaWindow;
    MainWindow w(viaWindow);
    EXPECT_EQ(viaWindow.keys, kPluginOrder);

    for (const auto& p : direct.plugins) EXPECT_NE(p, nullptr);

    rt::ChannelRegistry channels;
    rt::ChannelPluginRegistry real(channels);
    RegisterGeneratedPlugins(real);
    EXPECT_EQ(real.keys(), kPluginOrder);
    EXPECT_THROW(real.add("SharePlugin", direct.plugins.front()), std::logic_error);
}

TEST_F(HostTest, ChannelsGiveTheirDesktopAnswers) {
    rt::ChannelRegistry channels;
    auto registry = std::make_unique<rt::ChannelPluginRegistry>(channels);
    RegisterGeneratedPlugins(*registry);
    const auto call = [&](const char* channel, const char* method) {
        return rt::waitFor(channels.invoke(QString::fromLatin1(channel), QString::fromLatin1(method)));
    };
    const auto codeOf = [&](const char* channel, const char* method) -> std::string {
        try {
            call(channel, method);
        } catch (const rt::ChannelException& e) {
            return e.code().toStdString();
        }
        return "answered";
    };

    for (const char* channel : {"mervane/audio_player", "mervane/file_picker", "mervane/file_selector",
                                "mervane/push_core", "mervane/push_messaging", "mervane/local_notifications",
                                "mervane/location", "mervane/google_sign_in", "mervane/package_info",
                                "mervane/printing", "mervane/share", "mervane/preferences",
                                "mervane/speech_to_text", "mervane/url_launcher", "mervane/background_work"})
        EXPECT_TRUE(channels.hasHandler(QString::fromLatin1(channel))) << channel;

    EXPECT_EQ(codeOf("mervane/location", "getCurrentPosition"), "unavailable");
    EXPECT_EQ(codeOf("mervane/speech_to_text", "listen"), "unavailable");
    EXPECT_EQ(call("mervane/push_messaging", "getToken"), rt::Json());
    EXPECT_EQ(call("mervane/push_core", "initialize"), rt::Json());
    const rt::Json info = call("mervane/package_info", "getAll");
    EXPECT_EQ(info["appName"], "Mervane");
    EXPECT_EQ(info["version"], "1.0.4");
    EXPECT_EQ(info["buildNumber"], "1");
    EXPECT_EQ(codeOf("mervane/package_info", "uninstall"), "unimplemented");

    // Once the plug-ins are gone, their channels answer "unavailable", and
    // nothing keeps the preferences store (its thread ended with it).
    const std::weak_ptr<rt::Plugin> preferences = registry->plugin(QStringLiteral("PreferencesPlugin"));
    registry.reset();
    EXPECT_TRUE(preferences.expired());
    EXPECT_EQ(codeOf("mervane/package_info", "getAll"), "unavailable");
    EXPECT_EQ(codeOf("mervane/preferences", "getAll"), "unavailable");
}

TEST_F(HostTest, ClosingTheWindowQuitsTheProgram) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    configureHostApplication(*app);
    RecordingRegistry plugins;
    MainWindow w(plugins);
    w.show();
    rt::Timer close(rt::Clock::system(), std::chrono::milliseconds(0), [&] { w.close(); });
    rt::Timer giveUp(rt::Clock::system(), std::chrono::seconds(10), [&] { app->exit(99); });
    EXPECT_EQ(app->exec(), 0);
}

TEST_F(HostTest, ProgramStartsOffscreenAndStaysUp) {
    QProcess p;
    startProgram(p, home.path(), 700);
    ASSERT_TRUE(p.waitForStarted(10000));
    // Still running before the requested quit, then a clean exit.
    EXPECT_FALSE(p.waitForFinished(300));
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(home.filePath("window-frames.ini")));
}

}  // namespace

namespace {

// Records what a window holds when it is first shown.
class WhatShowedFirst : public QObject {
public:
    explicit WhatShowedFirst(MainWindow& w) : window_(w) { w.installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == &window_ && e->type() == QEvent::Show && !shown) {
            shown = true;
            content = window_.centralWidget();
        }
        return false;
    }
    bool shown = false;
    QWidget* content = nullptr;

private:
    MainWindow& window_;
};

// A start that takes long shows the window meanwhile, once, and not before its
// time; a window shown already is left as it is, and one that went first is
// not touched.
TEST_F(HostTest, SlowStartShowsTheWindowAfterItsTime) {
    QElapsedTimer clock;
    clock.start();
    QWidget waiting;
    QWidget early;
    early.show();
    auto gone = std::make_unique<QWidget>();
    showWindowAfter(waiting, std::chrono::milliseconds(150));
    showWindowAfter(early, std::chrono::milliseconds(150));
    showWindowAfter(*gone, std::chrono::milliseconds(150));
    gone.reset();
    settle();
    if (clock.elapsed() < 150) EXPECT_FALSE(waiting.isVisible());
    while (!waiting.isVisible() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(waiting.isVisible());
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_TRUE(early.isVisible());
}

// The real program's start in this process: the plug-ins on the process's
// channels, the window, the start-up with its stores under MERVANE_HOME and no
// reachable service.
TEST_F(HostTest, FreshStartOfflineShowsTheStartPageAndKeepsRunning) {
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    // As in the program: the plug-ins outlive what the start made, and end
    // with the test (the preferences store's thread with them).
    rt::ChannelPluginRegistry plugins;
    mer::StartedApp started;
    {
        MainWindow w(plugins);
        // As the program does, the window is left to the start to show.
        WhatShowedFirst first(w);
        startApplication(*qApp, w, started);
        EXPECT_FALSE(w.isVisible());
        const auto rootUp = [&] {
            auto* host = dynamic_cast<tk::qt::Host*>(w.centralWidget());
            return host && started.started() && mer::appNavigatorKey().currentState() ? host : nullptr;
        };
        QElapsedTimer clock;
        clock.start();
        while (!rootUp() && clock.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        tk::qt::Host* host = rootUp();
        ASSERT_NE(host, nullptr) << "the root screen did not come up";
        // Shown with the first page, not with the placeholder before it.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(first.content, host);
        EXPECT_EQ(tk::testing::find::byKey(QStringLiteral("first-start")).evaluate(host->binding().rootElement()).size(), 1u);

        // The first sync finds no service and says so; the program goes on.
        while (started.controller().syncError() != std::optional<QString>(QStringLiteral("offline")) &&
               clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(started.controller().syncError(), std::optional<QString>(QStringLiteral("offline")));
        EXPECT_FALSE(started.controller().syncing());
        EXPECT_TRUE(started.kv().getString(QStringLiteral("state.serverUrl")) ==
                    std::optional<QString>(QStringLiteral("http://127.0.0.1:9")));

        const QImage shot = w.grab().toImage();
        EXPECT_TRUE(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/host-fresh-start.png")));
        w.close();
        settle();
    }
    qunsetenv("MERVANE_SERVER_URL");
}

}  // namespace

namespace {

// Home claims of this process: the first holds the folder, a second is told
// it is in use and asks the first for its window; once the first has let go,
// the folder can be claimed again.
TEST_F(HostTest, OneClaimPerHomeFolderAndTheSecondAsksTheFirstForward) {
    int asked = 0;
    {
        HomeClaim first(home.path());
        ASSERT_EQ(first.status(), HomeClaim::Status::held);
        first.onAskedForward([&] { ++asked; });
        HomeClaim second(home.path());
        EXPECT_EQ(second.status(), HomeClaim::Status::inUse);
        EXPECT_TRUE(second.askForward());
        QElapsedTimer clock;
        clock.start();
        while (asked == 0 && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(asked, 1);
    }
    EXPECT_FALSE(QFile::exists(home.filePath("mervane.pipe"))) << "the pipe went with its holder";
    HomeClaim again(home.path());
    EXPECT_EQ(again.status(), HomeClaim::Status::held);
}

// The real program started on a home in use: it asks the first copy for its
// window, says so, and ends without opening a window or a store.
TEST_F(HostTest, ASecondStartOnAHomeInUseOpensNothing) {
    HomeClaim first(home.path());
    ASSERT_EQ(first.status(), HomeClaim::Status::held);
    int asked = 0;
    first.onAskedForward([&] { ++asked; });

    QProcess p;
    // Were it to start, it would still run when the test stops waiting.
    startProgram(p, home.path(), 120000);
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    while ((p.state() != QProcess::NotRunning || asked == 0) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(20);
    }
    ASSERT_EQ(p.state(), QProcess::NotRunning) << "the second copy started";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(p.readAllStandardError().contains("Mervane is already open on " + QFile::encodeName(home.path()) +
                                                   ": its window was brought forward."));
    EXPECT_FALSE(QFile::exists(home.filePath("preferences.sqlite")));
    EXPECT_FALSE(QFile::exists(home.filePath("window-frames.ini")));
}

// A copy of the program killed outright (SIGKILL) leaves its home free for
// the next start.
TEST_F(HostTest, AKilledProgramLeavesItsHomeFree) {
    QProcess p;
    startProgram(p, home.path(), 120000);
    ASSERT_TRUE(p.waitForStarted(10000));
    // Its pipe is there once it holds the home.
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(home.filePath("mervane.pipe")) && clock.elapsed() < 30000) p.waitForFinished(20);
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    EXPECT_EQ(HomeClaim(home.path()).status(), HomeClaim::Status::inUse);
    p.kill();  // SIGKILL
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(HomeClaim(home.path()).status(), HomeClaim::Status::held);
}

}  // namespace
