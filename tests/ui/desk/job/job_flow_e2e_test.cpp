// A workshop's job in a real window on an X server (an Xvfb this test starts
// itself): the real program started from its root for a signed-in member of
// a workshop, the job page pushed by its route name through the program's
// own navigator, its repair guide opened from the faults card, a check
// ticked, a stock item and a labour added to the card, the car's fault
// history opened, and back on the job page the added lines and the counted
// check; then the take-in page by its route name. The workshop's service is
// the scripted fake, keeping the job and its guide as they change. A
// screenshot of each step in English and Arabic (job-flow-* in the test's
// build folder).
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/app/route_table.h"
#include "tests/support/app_harness.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/tester.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace job_flow_e2e {
namespace {

rt::Json js(const char* text) { return rt::parseJson(text); }

// The workshop's side of one job: its card, its repair guide and the car's history.
struct Workshop {
    rt::Json job = js(R"({"id": 5, "no": "J-1042", "status": "working", "open": true,
        "car": {"id": 31, "label": "Toyota Camry 2018", "plate": "12345 B"}, "complaint": "Engine light on, rough idle",
        "lines": [{"id": 1, "name": "Diagnosis", "kind": "labor", "qty": 1, "price": 10000, "total": 10000}]})");
    rt::Json guide = js(R"({"carId": 31, "codes": [{"code": "P0301", "title": "Cylinder 1 misfire", "source": "reviewed",
        "meaning": "Cylinder 1 misfires more often than allowed.",
        "checks": [{"key": "spark", "do": "Check the spark", "see": "A strong blue spark", "result": "fault"},
                   {"key": "coil", "do": "Measure the coil", "see": "0.4 to 0.8 ohm", "cost": 2}],
        "parts": [{"name": "Ignition coil", "stock": [{"id": 8, "name": "Ignition coil", "brand": "Denso", "qty": 3, "price": 25000}]}],
        "labor": [{"name": "Replace ignition coil", "price": 15000, "times": 4, "last": "2025-12-01"}]}],
        "earlier": [{"code": "P0301", "back": true, "now": true, "seen": [{"no": "J-988", "date": "2025-06-02"}]}]})");
    rt::Json history = js(R"({"car": {"label": "Toyota Camry 2018", "plate": "12345 B"},
        "codes": [{"code": "P0301", "seen": [{"no": "J-988", "date": "2025-06-02"}, {"no": "J-1042", "current": true}]}],
        "visits": [{"id": 5, "no": "J-1042", "current": true, "codes": [{"code": "P0301"}]},
                   {"id": 2, "no": "J-988", "date": "2025-06-02", "codes": [{"code": "P0301", "back": {"no": "J-1042", "current": true}}],
                    "lines": [{"name": "Spark plugs", "qty": 4, "total": 40000, "currency": "IQD"}]}]})");
    std::vector<std::string> keys;  // the client key of every lines request
    qint64 nextLine = 2;

    void serve(mtest::FakeService& s) {
        using mtest::FakeAnswer;
        s.routes[QStringLiteral("GET /shop/jobs/5/card")] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, job); };
        s.routes[QStringLiteral("GET /shop/jobs/new")] = [](const rt::HttpRequest&) {
            return FakeAnswer::json(200, js(R"({"techs": [{"id": 4, "name": "Sami"}], "currencies": ["IQD"], "fuels": ["0", "1/2", "1"]})"));
        };
        s.routes[QStringLiteral("GET /shop/jobs/5/faults")] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, guide); };
        s.routes[QStringLiteral("GET /shop/jobs/5/faults/history")] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, history); };
        s.routes[QStringLiteral("PUT /shop/jobs/5/faults/checks")] = [this](const rt::HttpRequest& r) {
            const rt::Json b = rt::parseJson(QString::fromUtf8(r.body));
            for (auto& code : guide["codes"])
                for (auto& check : code["checks"])
                    if (code["code"] == b["code"] && check["key"] == b["check"]) check["result"] = b["result"];
            return FakeAnswer::json(200, guide);
        };
        s.routes[QStringLiteral("POST /shop/jobs/5/faults/lines")] = [this](const rt::HttpRequest& r) {
            const rt::Json b = rt::parseJson(QString::fromUtf8(r.body));
            keys.push_back(b.value("clientKey", ""));
            for (const auto& pick : b["lines"]) {
                rt::Json line = {{"id", nextLine++}, {"qty", 1}};
                if (pick.contains("item")) {
                    line["name"] = "Ignition coil";
                    line["price"] = 25000;
                    guide["codes"][0]["parts"][0]["stock"][0]["onJob"] = true;
                } else {
                    line["name"] = pick["labor"];
                    line["kind"] = "labor";
                    line["price"] = 15000;
                }
                line["total"] = line["price"];
                job["lines"].push_back(line);
            }
            return FakeAnswer::json(200, rt::Json{{"added", b["lines"].size()}});
        };
    }
};

class Window {
public:
    Window(QString dir, QString lang) : dir_(std::move(dir)), lang_(std::move(lang)) {
        const rt::Json user = js(R"({"id": "u1", "isGuest": false, "email": "desk@example.com",
            "shop": {"id": 7, "name": "Karim Motors", "type": "workshop", "status": "verified", "may": ["jobs", "money", "cost"]}})");
        h_.service.user = user;
        h_.run(h_.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        h_.storeText("auth.user", user.dump().c_str());
        h_.storeText("prefs.onboarded", "1");
        // Workshop mode: the program opens on the workshop's side.
        h_.storeText("prefs.shopMode", "1");
        h_.storeText("prefs.locale", lang_.toLatin1().constData());
        h_.storeText("training.offered", "1");
        h_.storeText("push.prompt.answered", "1");
        shop.serve(h_.service);
        h_.start();
    }
    ~Window() {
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
        host_->resize(1000, 900);
        host_->show();
        settle();
    }
    // Pushes a page by its route name through the program's own navigator.
    bool route(const char* page, mer::PageArgs args = {}) {
        tk::BuildContext* context = mer::appNavigatorKey().currentContext();
        if (!context) return false;
        mer::openRoute(*context, QString::fromLatin1(page), std::move(args));
        settle();
        return true;
    }
    void settle(int frames = 100) { mtest::window::runFrames(*host_, frames, {.clock = &clock_, .layout = false}); }
    tk::Element* find(const QString& key) const { return mtest::window::byKey(*host_, key); }
    bool shows(const QString& key) const { return find(key) != nullptr; }
    bool showsText(const QString& part) const { return !find::textContaining(part).evaluate(host_->binding().rootElement()).empty(); }
    QString textOf(const QString& key) const { return mtest::window::textBelow(find(key)); }
    // Buttons, tap areas and ink areas take clicks.
    QWidget* viewBelow(tk::Element* e) const { return mtest::window::clickable(*host_, e); }
    void press(QWidget* w) {
        mtest::window::pressMiddle(w);
        settle();
    }
    // A mouse click in the middle of the real control keyed `key`.
    bool click(const QString& key) {
        QWidget* w = viewBelow(find(key));
        if (!w) return false;
        press(w);
        return true;
    }
    bool back() {
        const auto found = find::byType<tk::BackButton>().evaluate(host_->binding().rootElement());
        QWidget* w = found.empty() ? nullptr : viewBelow(found.back());
        if (!w) return false;
        press(w);
        return true;
    }
    void shot(const QString& step) {
        const QString path = QStringLiteral("%1/job-flow-%2-%3-%4.png").arg(dir_, lang_).arg(++shots_, 2, 10, QChar(u'0')).arg(step);
        EXPECT_TRUE(host_->grab().toImage().save(path)) << path.toStdString();
    }

    Workshop shop;

private:
    QString dir_, lang_;
    rt::FakeClock clock_;
    mtest::AppHarness h_{clock_};
    std::unique_ptr<tk::qt::Host> host_;
    int shots_ = 0;
};

void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/job-flow");
    QDir().mkpath(dir);
    Window w(dir, lang);
    w.open();

    // The job page, pushed by its route name.
    ASSERT_TRUE(w.route("PlaceJobScreen", {.number = 5}));
    ASSERT_TRUE(w.shows(QStringLiteral("job-summary")));
    ASSERT_TRUE(w.shows(QStringLiteral("jf-code-P0301")));
    w.shot(QStringLiteral("job"));

    // The guide on the code: a check ticked, a part and a labour added to the card.
    ASSERT_TRUE(w.click(QStringLiteral("jf-code-P0301")));
    ASSERT_TRUE(w.shows(QStringLiteral("fg-check-P0301-coil")));
    ASSERT_TRUE(w.click(QStringLiteral("fg-tick-P0301-coil-ok")));
    EXPECT_EQ(w.shop.guide["codes"][0]["checks"][1]["result"], "ok");
    ASSERT_TRUE(w.click(QStringLiteral("fg-item-P0301-8")));
    ASSERT_TRUE(w.click(QStringLiteral("fg-labor-P0301-Replace ignition coil")));
    ASSERT_TRUE(w.shows(QStringLiteral("fg-add")));
    w.shot(QStringLiteral("guide-chosen"));
    ASSERT_TRUE(w.click(QStringLiteral("fg-add")));
    ASSERT_EQ(w.shop.keys.size(), 1u);
    EXPECT_FALSE(w.shop.keys[0].empty());
    EXPECT_EQ(w.shop.job["lines"].size(), 3u);
    EXPECT_FALSE(w.shows(QStringLiteral("fg-add"))) << "the choices are emptied once added";
    w.shot(QStringLiteral("guide-added"));

    // The car's fault history, then back to the job page.
    ASSERT_TRUE(w.click(QStringLiteral("fg-history")));
    ASSERT_TRUE(w.shows(QStringLiteral("fh-visit-2")));
    w.shot(QStringLiteral("history"));
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.shows(QStringLiteral("jf-code-P0301")));
    EXPECT_TRUE(w.textOf(QStringLiteral("jf-code-P0301")).contains(QStringLiteral("2"))) << "both checks counted";
    EXPECT_TRUE(w.showsText(QStringLiteral("Replace ignition coil"))) << "the job page read the job again";
    w.shot(QStringLiteral("job-after"));

    // The take-in page, by its route name.
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.route("NewJobScreen"));
    EXPECT_TRUE(w.shows(QStringLiteral("dj-new-car")));
    w.shot(QStringLiteral("take-in"));
}

TEST(JobFlowOnX, JobPageGuideAndHistoryInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("JobFlowOnX.JobPageGuideAndHistoryInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace job_flow_e2e
