// The wiring screen in a real window on an X server (an Xvfb this test starts
// itself): the program from its root with a car in the garage, the wiring
// tool opened from the home tools, a system's test path, a click on a lit
// part of the drawn car, back with Escape and with the mouse's back button,
// the right-hand-drive switch and a search. A screenshot of each step in
// English and Arabic.
#include "lib/core/wiring/book_text.h"
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/wiring/car_map.h"
#include "tests/support/app_harness.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace tk::testing;

namespace wiring_e2e {
namespace {

class Window {
public:
    Window(QString dir, QString lang) : dir_(std::move(dir)), lang_(std::move(lang)) {
        mer::wiring::setBookAssets(std::make_shared<rt::FolderAssetSource>(mtest::sourcePath(QStringLiteral("assets"))));
        h_.storeText("prefs.onboarded", "1");
        h_.storeText("prefs.locale", lang_.toLatin1().constData());
        h_.storeText("training.offered", "1");
        h_.storeText("push.prompt.answered", "1");
        h_.withFeatures = true;
        h_.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Family car"}])");
        h_.storeText("garage.current", "v1");
        h_.start();
        h_.service.offline = true;
    }
    ~Window() {
        mer::wiring::setBookAssets(nullptr);
        if (!host_) return;
        host_->setRoot(tk::SizedBox::shrink());
        host_->drawFrame();
        for (int i = 0; i < 3; ++i) {
            clock_.advance(rt::milliseconds(16));
            QCoreApplication::processEvents();
        }
    }
    void open() {
        host_ = std::make_unique<tk::qt::Host>(std::make_shared<mer::MervaneApp>(*h_.app), clock_);
        host_->resize(1000, 760);
        host_->show();
        settle();
    }
    void settle(int frames = 100) { mtest::window::runFrames(*host_, frames, {.clock = &clock_, .layout = false}); }
    bool until(const std::function<bool()>& done, int frames = 2000) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            settle(1);
        }
        return done();
    }
    tk::Element* find(const QString& key) const { return mtest::window::byKey(*host_, key); }
    bool shows(const char* key) const { return find(QString::fromLatin1(key)) != nullptr; }
    bool click(const QString& key) {
        tk::Element* e = find(key);
        QWidget* w = mtest::window::clickable(*host_, e);
        if (!w) return mtest::window::tapInTree(e) && (settle(), true);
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
    // A click on the drawn car at a point of the drawing.
    bool clickMap(QPointF at) {
        tk::Element* e = find(QStringLiteral("wir-map-touch"));
        QWidget* v = e ? host_->viewOf(e) : nullptr;
        if (!v) return false;
        QMouseEvent down(QEvent::MouseButtonPress, at, v->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, v->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v, &down);
        QCoreApplication::sendEvent(v, &up);
        settle();
        return true;
    }
    // Where the first lit part of the map is drawn.
    std::optional<QPointF> litPart() {
        tk::Element* e = find(QStringLiteral("wir-map-paint"));
        if (!e) return std::nullopt;
        const auto& p = static_cast<const mer::WiringMapPainter&>(*static_cast<const tk::CustomPaint&>(e->widget()).args.painter);
        for (const auto& [id, points] : p.map->spots())
            if (p.scene.marked(id) && !points.empty()) return QPointF((points[0].x - p.origin.x) * p.s, (points[0].y - p.origin.y) * p.s);
        return std::nullopt;
    }
    void escape() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(host_.get(), &press);
        settle();
    }
    void mouseBack() {
        const QPointF at(20, 300);
        QMouseEvent down(QEvent::MouseButtonPress, at, host_->mapToGlobal(at), Qt::BackButton, Qt::BackButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, host_->mapToGlobal(at), Qt::BackButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(host_.get(), &down);
        QCoreApplication::sendEvent(host_.get(), &up);
        settle();
    }
    bool rightToLeft(const char* key) const {
        tk::Element* e = find(QString::fromLatin1(key));
        QWidget* v = e ? host_->viewOf(e) : nullptr;
        return v && v->layoutDirection() == Qt::RightToLeft;
    }
    void shot(const QString& step) {
        const QString path = QStringLiteral("%1/wiring-%2-%3-%4.png").arg(dir_, lang_).arg(++shots_, 2, 10, QChar(u'0')).arg(step);
        EXPECT_TRUE(host_->grab().toImage().save(path)) << path.toStdString();
    }
    tk::qt::Host& host() { return *host_; }

private:
    QString dir_, lang_;
    rt::FakeClock clock_;
    mtest::AppHarness h_{clock_};
    std::unique_ptr<tk::qt::Host> host_;
    int shots_ = 0;
};

void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/wiring-e2e");
    QDir().mkpath(dir);
    Window w(dir, lang);
    w.open();
    if (w.shows("tool-wiring")) {
        ASSERT_TRUE(w.click("tool-wiring"));
    } else {
        // Through the diagnosis hub.
        ASSERT_TRUE(w.click("tool-main-diagnosis"));
        ASSERT_TRUE(w.until([&] { return w.shows("hub-wiring"); }, 300));
        ASSERT_TRUE(w.click("hub-wiring"));
    }
    ASSERT_TRUE(w.until([&] { return w.shows("wir-browse"); }, 600));
    w.settle();
    EXPECT_TRUE(w.shows("wir-map"));
    // The drawing stays left to right in a right-to-left page.
    EXPECT_FALSE(w.rightToLeft("wir-map-touch"));
    w.shot(QStringLiteral("browse"));

    ASSERT_TRUE(w.click("wir-tab-systems"));
    ASSERT_TRUE(w.click("wir-sys-charging"));
    ASSERT_TRUE(w.shows("wir-step-charging-0"));
    w.shot(QStringLiteral("system"));
    const auto lit = w.litPart();
    ASSERT_TRUE(lit.has_value());
    ASSERT_TRUE(w.clickMap(*lit));
    // One part under the click opens its page; several offer a choice.
    if (w.shows("wir-near")) {
        w.shot(QStringLiteral("near"));
        const QString row = mtest::window::keyStarting(w.host(), QStringLiteral("wir-near-"));
        ASSERT_TRUE(w.click(row));
    }
    ASSERT_TRUE(w.until([&] { return w.shows("wir-places"); }, 200));
    w.shot(QStringLiteral("part"));
    w.escape();
    EXPECT_TRUE(w.shows("wir-step-charging-0"));
    w.mouseBack();
    EXPECT_TRUE(w.shows("wir-browse"));

    ASSERT_TRUE(w.click("wir-tab-map"));
    ASSERT_TRUE(w.click("wir-rhd"));
    w.shot(QStringLiteral("right-hand"));
    ASSERT_TRUE(w.type("wir-find", QStringLiteral("P0117")));
    ASSERT_TRUE(w.until([&] { return w.shows("wir-found"); }, 100));
    EXPECT_TRUE(w.shows("wir-sys-coolant_temp"));
    w.shot(QStringLiteral("search"));
    w.escape();
    EXPECT_FALSE(w.shows("wir-browse"));
}

TEST(WiringOnX, BrowseTapAPartAndGoBackInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("WiringOnX.BrowseTapAPartAndGoBackInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace wiring_e2e
