// The wiring screen in a real window on an X server (an Xvfb this test starts
// itself): the program from its root with a car in the garage, the wiring
// tool opened from the home tools, a system's test path, a click on a lit
// part of the drawn car, back with Escape and with the mouse's back button,
// the right-hand-drive switch and a search, the mouse wheel zooming the drawn
// car, and a placement fix sent from a part's page over loopback. A
// screenshot of each step in English and Arabic.
#include "lib/core/wiring/book_text.h"
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/wiring/car_map.h"
#include "lib/ui/wiring/zone_picker.h"
#include "tests/support/app_harness.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "tests/support/text_fit.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/controls/input.h"
#include "toolkit/paint/custom_paint.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using namespace tk::testing;

namespace wiring_e2e {
namespace {

// The placement fixes go over loopback to `server` through the real client;
// every other request goes to the scripted service.
class FixesOverLoopback final : public rt::HttpClient {
public:
    FixesOverLoopback(rt::HttpClient& real, rt::HttpClient& scripted, mtest::LoopbackHttpServer& server)
        : real_(real), scripted_(scripted), server_(server) {}
    rt::Task<rt::HttpResponse> send(rt::HttpRequest request) override {
        if (request.method == "POST" && request.url.path().endsWith(QStringLiteral("/wiring/fixes"))) {
            request.url.setScheme(QStringLiteral("http"));
            request.url.setHost(QStringLiteral("127.0.0.1"));
            request.url.setPort(server_.port());
            auto t = real_.send(std::move(request));
            co_return co_await std::move(t);
        }
        auto t = scripted_.send(std::move(request));
        co_return co_await std::move(t);
    }
    rt::Task<rt::HttpStream> open(rt::HttpRequest request) override {
        auto t = scripted_.open(std::move(request));
        co_return co_await std::move(t);
    }

private:
    rt::HttpClient& real_;
    rt::HttpClient& scripted_;
    mtest::LoopbackHttpServer& server_;
};

// A catalogue with one sedan, the car of the garage.
void seedCatalog(mtest::AppHarness& h) {
    const rt::Json bundle = {
        {"revision", 7},
        {"schemaVersion", 1},
        {"markets", rt::Json::array({{{"code", "gcc"}, {"names", {{"en", "Gulf"}}}}})},
        {"makes", rt::Json::array({{{"id", "mk"}, {"names", {{"en", "Maker"}, {"ar", "ميكر"}}}}})},
        {"models", rt::Json::array({{{"id", "m-sedan"}, {"makeId", "mk"}, {"names", {{"en", "Model sedan"}, {"ar", "موديل سيدان"}}}, {"bodyStyle", "sedan"}}})},
        {"variants", rt::Json::array({{{"id", "v-sedan"}, {"modelId", "m-sedan"}, {"yearFrom", 2016}, {"yearTo", 2019}, {"trim", {{"en", "Base"}}}, {"powertrain", "ice"}}})}};
    const rt::Json manifest = {{"revision", 7}, {"schemaVersion", 1}, {"minClientContract", 1}, {"bundleUrl", "/files/bundle.json"},
                               {"bundleSha256", std::string(64, '0')}, {"assets", rt::Json::array()}};
    const rt::Json active = {{"bundle", bundle.dump()}, {"manifest", manifest}, {"etag", "\"v7\""}};
    h.run(h.kv.setString(QStringLiteral("catalog.active"), QString::fromStdString(active.dump())));
}

class Window {
public:
    Window(QString dir, QString lang) : dir_(std::move(dir)), lang_(std::move(lang)) {
        mer::wiring::setBookAssets(std::make_shared<rt::FolderAssetSource>(mtest::sourcePath(QStringLiteral("assets"))));
        server_.setFallback(mtest::ScriptedReply::ok(R"({"ok":true})", "application/json"));
        h_.client = &routed_;
        // A signed-in owner may report a wrongly placed part.
        h_.run(h_.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        h_.storeText("auth.user", R"({"id":"u1","isGuest":false,"email":"owner@example.com"})");
        seedCatalog(h_);
        h_.storeText("prefs.onboarded", "1");
        h_.storeText("prefs.locale", lang_.toLatin1().constData());
        h_.storeText("training.offered", "1");
        h_.storeText("push.prompt.answered", "1");
        h_.withFeatures = true;
        h_.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Family car","variantId":"v-sedan"}])");
        h_.storeText("garage.current", "v1");
        h_.start();
        h_.service.offline = true;
    }
    ~Window() {
        mer::wiring::setBookAssets(nullptr);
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
    const mer::WiringMapPainter* mapPainter() const {
        tk::Element* e = find(QStringLiteral("wir-map-paint"));
        if (!e) return nullptr;
        return &static_cast<const mer::WiringMapPainter&>(*static_cast<const tk::CustomPaint&>(e->widget()).args.painter);
    }
    // Where the first lit part of the map is drawn on the screen (with the
    // window's zoom and pan).
    std::optional<QPointF> litPart() const {
        const mer::WiringMapPainter* p = mapPainter();
        if (!p) return std::nullopt;
        for (const auto& [id, points] : p->map->spots())
            if (p->scene.marked(id) && !points.empty())
                return QPointF((points[0].x - p->origin.x) * p->s * p->zoom + p->panX, (points[0].y - p->origin.y) * p->s * p->zoom + p->panY);
        return std::nullopt;
    }
    // A turn of the mouse wheel with the pointer over a point of the drawn
    // car, as the window system delivers it: to the view under the pointer,
    // passed on to its parents until one takes it.
    bool wheelMap(QPointF at, int notches) {
        tk::Element* e = find(QStringLiteral("wir-map-touch"));
        QWidget* v = e ? host_->viewOf(e) : nullptr;
        if (!v) return false;
        const QPoint inWindow = v->mapTo(host_.get(), at.toPoint());
        QWidget* under = host_->childAt(inWindow);
        if (!under) return false;
        const QPointF local = under->mapFrom(host_.get(), QPointF(inWindow));
        QWheelEvent turn(local, under->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&turn);
        qApp->notify(under, &turn);  // sendEvent would make it a synthesized one
        settle();
        return turn.isAccepted();
    }
    struct Picked {
        QString part, zone, zoneName;
    };
    // A click on the zone picker of the report at the centre of a zone where
    // the part is not now; what was reported and clicked, or none when the
    // picker is not shown or has no such zone.
    std::optional<Picked> clickZone() {
        tk::Element* paint = mtest::window::first(*host_, find::descendant(find::byKey("wc-map"), find::byType<tk::CustomPaint>()));
        tk::Element* area = mtest::window::first(*host_, find::descendant(find::byKey("wc-map"), find::byType<tk::DragDetector>()));
        QWidget* v = area ? host_->viewOf(area) : nullptr;
        if (!paint || !v) return std::nullopt;
        const auto& p = static_cast<const mer::WiringZonesPainter&>(*static_cast<const tk::CustomPaint&>(paint->widget()).args.painter);
        QStringList now;
        for (const auto& place : p.part.places) now << place.zone;
        for (const auto& [id, r] : p.map->zones) {
            const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
            if (now.contains(id) || mer::WiringZonePicker::zoneAt(*p.map, cx, cy) != id) continue;
            const QPointF at(cx * p.s, cy * p.s);
            QMouseEvent down(QEvent::MouseButtonPress, at, v->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent up(QEvent::MouseButtonRelease, at, v->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            Picked picked{p.part.id, id, p.map->zoneName(id)};  // copied before the click rebuilds the picker
            QCoreApplication::sendEvent(v, &down);
            QCoreApplication::sendEvent(v, &up);
            settle();
            return picked;
        }
        return std::nullopt;
    }
    mtest::LoopbackHttpServer& server() { return server_; }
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
        mtest::window::settleLayout(*host_);
        EXPECT_TRUE(host_->grab().toImage().save(path)) << path.toStdString();
        mtest::expectNoTextCut(*host_, path);
    }
    tk::qt::Host& host() { return *host_; }

private:
    QString dir_, lang_;
    rt::FakeClock clock_;
    mtest::LoopbackHttpServer server_;
    std::unique_ptr<rt::HttpClient> real_ = rt::makeQtHttpClient();
    mtest::AppHarness h_{clock_};
    FixesOverLoopback routed_{*real_, h_.http, server_};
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
    auto lit = w.litPart();
    ASSERT_TRUE(lit.has_value());
    // The wheel zooms the drawing about the pointer: the lit part stays under it.
    EXPECT_FALSE(w.wheelMap(*lit, -1)) << "out at the whole window: left to the page";
    EXPECT_TRUE(w.wheelMap(*lit, 2));
    ASSERT_TRUE(w.mapPainter());
    EXPECT_NEAR(w.mapPainter()->zoom, 1.5625, 1e-9);
    const auto zoomed = w.litPart();
    ASSERT_TRUE(zoomed.has_value());
    EXPECT_NEAR(zoomed->x(), lit->x(), 0.5);
    EXPECT_NEAR(zoomed->y(), lit->y(), 0.5);
    w.shot(QStringLiteral("zoomed"));
    lit = zoomed;
    ASSERT_TRUE(w.clickMap(*lit));
    // One part under the click opens its page; several offer a choice.
    if (w.shows("wir-near")) {
        w.shot(QStringLiteral("near"));
        const QString row = mtest::window::keyStarting(w.host(), QStringLiteral("wir-near-"));
        ASSERT_TRUE(w.click(row));
    }
    ASSERT_TRUE(w.until([&] { return w.shows("wir-places"); }, 200));
    w.shot(QStringLiteral("part"));

    // A placement fix: the report opens from the part's page, the right zone
    // is clicked on the drawing and the report goes to the service.
    ASSERT_TRUE(w.click("wir-fix"));
    ASSERT_TRUE(w.until([&] { return w.shows("wc-map"); }, 300));
    const auto picked = w.clickZone();
    ASSERT_TRUE(picked.has_value());
    EXPECT_TRUE(mtest::window::textBelow(w.find(QStringLiteral("wc-zone"))).contains(picked->zoneName));
    w.shot(QStringLiteral("report"));
    ASSERT_TRUE(w.click("wc-send"));
    ASSERT_TRUE(w.until([&] { return !w.server().requests().isEmpty() && w.shows("wir-places") && !w.shows("wc-map"); }, 2000));
    ASSERT_EQ(w.server().requests().size(), 1);
    const mtest::RecordedRequest& sent = w.server().requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_TRUE(sent.path().endsWith("/wiring/fixes")) << sent.path().toStdString();
    EXPECT_EQ(sent.header("Authorization"), "Bearer tok-u");
    const rt::Json body = rt::Json::parse(sent.body.toStdString());
    const rt::Json expected = {{"make", "mk"},       {"model", "m-sedan"}, {"yearFrom", 2016},   {"yearTo", 2019},
                               {"part", picked->part.toStdString()}, {"kind", "moved"}, {"zone", picked->zone.toStdString()}, {"rightHand", false}};
    EXPECT_EQ(body.dump(), expected.dump());
    w.shot(QStringLiteral("report-sent"));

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
