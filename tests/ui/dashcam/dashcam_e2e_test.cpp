// The dashcam and the drive watch in a real window on an X server (an Xvfb
// this test starts itself): a signed-in owner with a car opens the dashcam
// page from the home tools, picks the camera type, points it at a camera on
// loopback, copies its clips while the progress shows, keeps one, deletes
// another, and reads why Drive is not set up on this build; then starts the
// drive watch on the simulated adapter on a loopback TCP port and sees the
// panel, and an alert when the engine overheats. A screenshot of each step in
// English and Arabic.
#include "lib/core/dashcam/dashcam.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/ui/app/mervane_app.h"
#include "tests/core/dashcam/fake_camera.h"
#include "tests/support/app_harness.h"
#include "tests/support/elm_simulator.h"
#include "tests/support/routing_http_client.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace tk::testing;

namespace dashcam_e2e {
namespace {

QByteArray clipBytes(qint64 n, char seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i) b[i] = char(seed + i % 13);
    return b;
}

class Window {
public:
    Window(QString dir, QString lang) : dir_(std::move(dir)), lang_(std::move(lang)) {
        // The camera: two clips of 6 MB (and one still being recorded).
        QByteArray list = "v:1.0\nn:/Record/20240315_235959_NF.mp4,s:1\n";
        for (const char* path : {"/Record/20240315_100000_NF.mp4", "/Record/20240315_100100_EF.mp4"}) {
            list += QByteArray("n:") + path + ",s:1\n";
            cam_.files[path] = clipBytes(6 * 1024 * 1024, path[22]);
        }
        cam_.routes["/blackvue_vod.cgi"] = mtest::ScriptedReply::ok(list);
        routed_ = std::make_unique<mtest::RoutingHttpClient>(*real_, h_.http, cam_.server.port());
        h_.client = routed_.get();

        sim_.car().unit(QStringLiteral("engine")).troubleCodes.clear();
        sim_.car().unit(QStringLiteral("engine")).pid(0x0C, {0x0E, 0x10});
        sim_.car().unit(QStringLiteral("engine")).pid(0x05, {0x82});  // 90 °C
        EXPECT_TRUE(sim_.listen());
        h_.run(h_.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        h_.storeText("auth.user", R"({"id":"u1","isGuest":false,"email":"owner@example.com"})");
        h_.storeText("prefs.onboarded", "1");
        h_.storeText("prefs.locale", lang_.toLatin1().constData());
        h_.storeText("training.offered", "1");
        h_.storeText("push.prompt.answered", "1");
        h_.storeText("prefs.phoneReminders", "1");
        h_.storeText("notices.allowed", "1");
        const QByteArray monitor = R"({"via":"wifi","host":"127.0.0.1","port":)" + QByteArray::number(sim_.port()) + "}";
        h_.storeText("monitor.config", monitor.constData());
        h_.withFeatures = true;
        h_.service.vehicles = rt::Json{{"data", rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"nickname", "Taxi"}}})}};
        h_.start();
        h_.run(h_.app->syncAll());
        h_.service.offline = true;
    }
    ~Window() {
        if (!host_) return;
        mtest::window::emptyWindow(*host_, clock_);
    }
    void open() {
        host_ = std::make_unique<tk::qt::Host>(std::make_shared<mer::MervaneApp>(*h_.app), clock_);
        host_->resize(1000, 760);
        host_->show();
        settle();
    }
    void settle(int frames = 100) { mtest::window::runFrames(*host_, frames, {.clock = &clock_, .layout = false}); }
    // Frames until `done` holds, at most `frames` of them.
    bool until(const std::function<bool()>& done, int frames = 2000) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            settle(1);
        }
        return done();
    }
    tk::Element* find(const QString& key) const { return mtest::window::byKey(*host_, key); }
    bool shows(const QString& key) const { return find(key) != nullptr; }
    bool shows(const char* key) const { return shows(QString::fromLatin1(key)); }
    bool click(const QString& key) {
        QWidget* w = mtest::window::clickable(*host_, find(key));
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle();
        return true;
    }
    bool click(const char* key) { return click(QString::fromLatin1(key)); }
    bool type(const char* key, const QString& text) {
        QLineEdit* edit = mtest::window::lineEditAt(*host_, find(QString::fromLatin1(key)));
        if (!edit) return false;
        mtest::window::focus(edit);
        mtest::window::typeKeys(edit, text);
        settle();
        return true;
    }
    QString textAt(const char* key) const { return mtest::window::textBelow(find(QString::fromLatin1(key))); }
    bool back() {
        const auto found = find::byType<tk::BackButton>().evaluate(host_->binding().rootElement());
        QWidget* w = found.empty() ? nullptr : mtest::window::clickable(*host_, found.back());
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle();
        mtest::window::dropTypedIfAsked(*host_, [this] { settle(); });
        return true;
    }
    bool rightToLeft(const char* key) const {
        tk::Element* e = find(QString::fromLatin1(key));
        QWidget* v = e ? host_->viewOf(e) : nullptr;
        return v && v->layoutDirection() == Qt::RightToLeft;
    }
    void shot(const QString& step) {
        const QString path = QStringLiteral("%1/dashcam-%2-%3-%4.png").arg(dir_, lang_).arg(++shots_, 2, 10, QChar(u'0')).arg(step);
        mtest::window::settleLayout(*host_);
        EXPECT_TRUE(host_->grab().toImage().save(path)) << path.toStdString();
    }
    mtest::AppHarness& harness() { return h_; }
    mtest::FakeCamera& camera() { return cam_; }
    mer::sim::ElmSimulator& adapter() { return sim_; }

private:
    QString dir_, lang_;
    rt::FakeClock clock_;
    // The camera, the adapter and the client outlive the controller.
    std::unique_ptr<rt::HttpClient> real_ = rt::makeQtHttpClient();
    mtest::FakeCamera cam_;
    std::unique_ptr<mtest::RoutingHttpClient> routed_;
    mer::sim::ElmSimulator sim_{clock_};
    mtest::AppHarness h_{clock_};
    std::unique_ptr<tk::qt::Host> host_;
    int shots_ = 0;
};

void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/dashcam-e2e");
    QDir().mkpath(dir);
    Window w(dir, lang);
    w.open();
    ASSERT_TRUE(w.shows("tool-dashcam"));
    ASSERT_TRUE(w.click("tool-dashcam"));
    ASSERT_TRUE(w.shows("dc-status"));
    EXPECT_EQ(w.rightToLeft("dc-phone-empty"), lang == u"ar");
    // This build carries no Google set-up, and says so.
    EXPECT_TRUE(w.shows("dc-google-unset"));
    EXPECT_TRUE(w.shows("dc-drive-state"));
    w.shot(QStringLiteral("page"));

    ASSERT_TRUE(w.click("dc-choose"));
    ASSERT_TRUE(w.shows("dc-cam-blackvue"));
    w.shot(QStringLiteral("types"));
    ASSERT_TRUE(w.click("dc-cam-blackvue"));
    ASSERT_TRUE(w.until([&] { return w.shows("dc-address"); }, 200));
    ASSERT_TRUE(w.type("dc-address", w.camera().host()));
    ASSERT_TRUE(w.until([&] { return w.harness().app->dashcam().cfg().address == w.camera().host(); }, 100));

    ASSERT_TRUE(w.click("dc-sync"));
    mer::DashCam& dc = w.harness().app->dashcam();
    // The clip being copied shows with its progress while the round runs; on
    // a fast machine the two small clips may be copied before the next frame.
    bool progressSeen = false;
    EXPECT_TRUE(w.until([&] {
        progressSeen = progressSeen || (w.shows("dc-name") && w.shows("dc-progress"));
        return progressSeen || !dc.busy();
    }));
    EXPECT_TRUE(progressSeen || dc.waiting().size() == 2) << "neither the progress nor the copied clips show";
    w.shot(QStringLiteral("copying"));
    ASSERT_TRUE(w.until([&] { return !dc.busy() && w.shows("dc-sync"); }, 4000));
    ASSERT_EQ(dc.waiting().size(), 2) << dc.last()->cam.toStdString() << " pulled " << dc.last()->pulled << " failed " << dc.last()->failed;
    w.shot(QStringLiteral("copied"));

    const QString kept = dc.waiting()[0].id, dropped = dc.waiting()[1].id;
    ASSERT_TRUE(w.click(QStringLiteral("dc-keep-") + kept));
    EXPECT_TRUE(dc.waiting()[0].keep);
    ASSERT_TRUE(w.click(QStringLiteral("dc-delete-") + dropped));
    ASSERT_TRUE(w.shows("confirm-yes"));
    w.shot(QStringLiteral("delete-ask"));
    ASSERT_TRUE(w.click("confirm-yes"));
    ASSERT_EQ(dc.waiting().size(), 1);
    EXPECT_FALSE(w.shows(QStringLiteral("dc-item-") + dropped));
    EXPECT_TRUE(w.shows("dc-drive-empty"));
    w.shot(QStringLiteral("kept"));
    ASSERT_TRUE(w.back());

    // The drive watch on the simulated adapter.
    ASSERT_TRUE(w.click("tool-main-monitor"));
    ASSERT_TRUE(w.shows("mon-start"));
    w.shot(QStringLiteral("watch"));
    ASSERT_TRUE(w.click("mon-start"));
    ASSERT_TRUE(w.until([&] { return w.harness().features->monitor().phase() == mer::MonitorPhase::live; }, 3000));
    w.settle(60);
    ASSERT_TRUE(w.shows("mon-panel"));
    EXPECT_TRUE(w.shows("mon-fine"));
    w.shot(QStringLiteral("watching"));
    w.adapter().car().unit(QStringLiteral("engine")).pid(0x05, {0xA5});  // 125 °C
    ASSERT_TRUE(w.until([&] { return w.shows("mon-alert-0"); }, 6000));
    EXPECT_TRUE(w.shows("mon-standing-coolant"));
    w.shot(QStringLiteral("alert"));
    ASSERT_TRUE(w.click("mon-stop"));
    ASSERT_TRUE(w.until([&] { return w.shows("mon-start"); }, 500));
}

TEST(DashCamOnX, CopyClipsAndWatchTheCarInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("DashCamOnX.CopyClipsAndWatchTheCarInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace dashcam_e2e
