// The buyer's flows from end to end in a real window on an X server (an Xvfb
// this test starts itself), clicking the real Qt controls: a used car is
// checked on the simulated adapter on a loopback TCP port (its codes, the
// converter test and the engine run) to the verdict and the report sent for
// the PDF; its chassis number is checked against the scripted service; a
// workshop answers a repair case with an offer and the owner accepts it.
// Screenshots of each step in English and Arabic (buyer-e2e-*.png in the
// test's build folder).
#include "lib/ui/app/theme.h"
#include "lib/ui/buyer/buyer_screen.h"
#include "lib/ui/buyer/case_screen.h"
#include "lib/ui/kit/style.h"
#include "runtime/time.h"
#include "tests/support/elm_simulator.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "tests/support/text_fit.h"
#include "tests/ui/obd/obd_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/fake_services.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSet>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <functional>
#include <stdexcept>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace buyer_e2e {
namespace {

// The service's side of a repair case between an owner and a workshop.
struct CaseService {
    // Null until the workshop posts its offer; together with accepted it decides the state of the
    // case.
    rt::Json offer;
    bool accepted = false;
    std::optional<rt::Json> acceptBody;

    // Builds the case afresh from offer and accepted on each request. No offer gives status new
    // and an empty list, an offer gives offered, and an accepted one gives booked. The copy of the
    // offer gets the fixed id 5, which the accept route and the keys offer-5 and offer-yes-5
    // depend on.
    rt::Json json() const {
        rt::Json offers = rt::Json::array();
        if (!offer.is_null()) {
            rt::Json o = offer;
            o["id"] = 5;
            o["status"] = accepted ? "accepted" : "sent";
            offers.push_back(o);
        }
        rt::Json messages = {{{"id", 1}, {"from", "me"}, {"mine", true}, {"text", "P0420 on my Camry: what would it cost?"}, {"at", "2026-03-01T09:00:00Z"}}};
        if (accepted) messages.push_back({{"id", 2}, {"text", "accepted"}});
        return {{"id", 9},
                {"status", accepted ? "booked" : offer.is_null() ? "new" : "offered"},
                {"title", "Catalyst code"},
                {"open", true},
                {"talk", true},
                {"name", "Sara"},
                {"car", {{"name", "Camry"}, {"year", 2015}}},
                {"codes", {{{"code", "P0420"}, {"title", "Catalyst efficiency below threshold"}}}},
                {"shop", {{"name", "Hadi Garage"}}},
                {"messages", messages},
                {"offers", offers}};
    }
};

// One window with all it needs: a fake clock, the app harness, the simulated adapter and the fake
// platform services. Clicks and keys go to real Qt widgets, while settle() and wait() move the
// fake clock on. The scripted routes leave what they received in report, cases and offersSent for
// the tests to read. open() has to come before anything that draws or searches, since those use
// host_.
class BuyerWindow {
public:
    // Stored data and routes are set before startWired, so they are in place when the app starts.
    // A simulator that cannot listen is reported by a throw because gtest's ASSERT macros cannot
    // be used in a constructor.
    BuyerWindow(QString lang, QString dir) : lang_(std::move(lang)), dir_(std::move(dir)) {
        const rt::Json cars = rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"vin", "JTDBR32E720012345"},
                                                {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Corolla"}}}}});
        h_.storeText("garage.vehicles", cars.dump().c_str());
        h_.storeText("garage.current", "v1");
        h_.storeText("guide.json", R"({"vehicleData":true})");
        h_.deviceLocales = {lang_};  // the app's language is the window's
        serve();
        f_ = obd_test::startWired(h_);
        if (!sim_.listen()) throw std::runtime_error("the simulated adapter could not listen");
    }
    // Takes the screens down while the clock, services and simulator still exist. The empty root
    // is drawn and settled first, as settle() needs the host; then the host goes, and last the
    // monitor is stopped with the help of the fake clock.
    ~BuyerWindow() {
        if (!host_) return;
        host_->setRoot(tk::SizedBox::shrink());
        host_->drawFrame();
        settle(20);
        host_.reset();
        mer::sim::runFaked(clock_, f_->monitor().stop());
    }

    // Replaces the window but keeps the harness, the simulator and the service state, so a second
    // call can show the other side of the same case. The old tree is emptied and settled before
    // its host is destroyed.
    void open(tk::WidgetPtr home) {
        if (host_) {
            host_->setRoot(tk::SizedBox::shrink());
            host_->drawFrame();
            settle(5);
            host_.reset();
        }
        const mer::ThemeDef active = h_.app->activeTheme();
        const mer::MerStyle style = mer::MerStyle::from(active);
        auto app = tk::App({.home = std::move(home),
                            .theme = mer::buildTheme(active.light, tk::Brightness::light, style, active.highContrast),
                            .themeMode = tk::ThemeMode::light,
                            .locale = tk::Locale{lang_},
                            .supportedLocales = mer::supportedLocales(),
                            .localizationsDelegates = mer::appDelegates()});
        host_ = std::make_unique<tk::qt::Host>(h_.wrap(tk::PlatformScope({.services = fakes_->services(), .child = app})), clock_);
        host_->resize(1000, 760);
        host_->show();
        settle();
    }

    // Each frame is 16 ms of fake time, so the default 30 frames are 480 ms. Socket traffic with
    // the simulator arrives through the real event loop, hence several processEvents rounds before
    // each step: handling one event can post another. The last round delivers what the final frame
    // posted.
    void settle(int frames = 30) {
        for (int i = 0; i < frames; ++i) {
            for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
            clock_.advance(rt::milliseconds(16));
            host_->drawFrame();
        }
        QCoreApplication::processEvents();
    }
    // Lets the fake clock run on in big steps (a long reading).
    void wait(rt::Micros span) {
        // Steps of 200 ms make 20 seconds take 100 frames instead of 1250. A span that is no
        // multiple of 200 ms runs over: 300 ms advances 400.
        for (rt::Micros done{0}; done < span; done += rt::milliseconds(200)) {
            for (int k = 0; k < 4; ++k) QCoreApplication::processEvents();
            clock_.advance(rt::milliseconds(200));
            host_->drawFrame();
        }
    }
    // Looks before each frame, so a key already on screen costs no time, and once more after the
    // last one. The default of 4000 frames allows up to 64 seconds of fake time.
    bool settleUntil(const char* key, int frames = 4000) {
        for (int i = 0; i < frames; ++i) {
            if (shows(key)) return true;
            settle(1);
        }
        return shows(key);
    }
    tk::Element* find(const QString& key) const {
        const auto found = find::byKey(key).evaluate(host_->binding().rootElement());
        return found.empty() ? nullptr : found.back();
    }
    bool shows(const char* key) const { return find(QString::fromLatin1(key)) != nullptr; }
    // For keys whose ending depends on the outcome, such as cat-result-. The walk goes no deeper
    // once seen is set; visit is a std::function so that the lambda can refer to itself.
    bool showsPrefix(const QString& prefix) const {
        bool seen = false;
        std::function<void(tk::Element*)> visit = [&](tk::Element* e) {
            if (seen) return;
            if (e->widget().key().value().startsWith(prefix)) seen = true;
            else e->visitChildren(visit);
        };
        visit(host_->binding().rootElement());
        return seen;
    }

    // With `clickable`, the control that takes a click (button, tap or ink
    // area); else the first view of type `V`.
    template <typename V>
    V* viewBelow(tk::Element* e, bool clickable) const {
        // The cast is unchecked, so callers passing true ask for a plain QWidget; type() passes
        // false and gets a view matched by its type.
        if (clickable) return static_cast<V*>(mtest::window::clickable(*host_, e));
        return mtest::window::viewOfType<V>(*host_, e);
    }
    // A null control gives false, so the ASSERT_TRUE around the call shows the step that failed.
    // The four frames afterwards give the click time to take effect before the next lookup.
    bool clickView(QWidget* w) {
        if (!w) return false;
        w->setFocus();
        mtest::window::pressMiddle(w);
        settle(4);
        return true;
    }
    bool click(const char* key) { return clickView(viewBelow<QWidget>(find(QString::fromLatin1(key)), true)); }
    // Presses the last back button found; if the page then asks about typed text, that text is
    // dropped so the question does not hold up the flow.
    bool back() {
        const auto found = find::byType<tk::BackButton>().evaluate(host_->binding().rootElement());
        if (found.empty() || !clickView(viewBelow<QWidget>(found.back(), true))) return false;
        mtest::window::dropTypedIfAsked(*host_, [this] { settle(4); });
        return true;
    }
    // Selecting all makes the first character replace the old text. The events carry the character
    // with key code 0, so the line edit takes it through its normal key handling, one character at
    // a time.
    bool type(const char* key, const QString& text) {
        auto* edit = viewBelow<QLineEdit>(find(QString::fromLatin1(key)), false);
        if (!edit) return false;
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
            QCoreApplication::sendEvent(edit, &release);
        }
        settle(2);
        return true;
    }
    // The number is padded to two digits, giving names such as buyer-e2e-en-01-car.png. It counts
    // per BuyerWindow, so both flows start at 01 and their step names keep the files apart.
    void shot(const QString& step) {
        const QString path = QStringLiteral("%1/buyer-e2e-%2-%3-%4.png").arg(dir_, lang_).arg(++shots_, 2, 10, QChar(u'0')).arg(step);
        mtest::window::settleLayout(*host_);
        const QImage image = host_->grab().toImage();
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        mtest::expectNoTextCut(*host_, path);
    }

    mtest::AppHarness& harness() { return h_; }
    mer::sim::ElmSimulator& sim() { return sim_; }
    std::optional<rt::Json> report;
    CaseService cases;
    std::vector<rt::Json> offersSent;

private:
    void serve() {
        h_.service.routes[QStringLiteral("POST /inspections/report.pdf")] = [this](const rt::HttpRequest& r) {
            report = rt::Json::parse(r.body.toStdString());
            return mtest::FakeAnswer::status(200, QByteArray("%PDF-1.4 buyer"));
        };
        h_.service.routes[QStringLiteral("POST /vehicles/v1/vin")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"found", true}, {"make", "TOYOTA"}, {"model", "Camry"}, {"year", 2012}, {"litres", 2.5},
                                                 {"cylinders", 4}, {"fuel", "Gasoline"}, {"checkDigit", true}});
        };
        h_.service.routes[QStringLiteral("GET /vehicles/v1/recalls")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"known", true}, {"make", "TOYOTA"}, {"model", "Camry"}, {"year", 2012},
                                                 {"data", {{{"campaign", "12V456000"}, {"component", "POWER WINDOWS"}, {"date", "2012-10-10"}}}}});
        };
        for (const char* side : {"/shop/cases/9", "/me/cases/9"})
            h_.service.routes[QStringLiteral("GET ") + QString::fromLatin1(side)] = [this](const rt::HttpRequest&) {
                return mtest::FakeAnswer::json(200, cases.json());
            };
        h_.service.routes[QStringLiteral("POST /shop/cases/9/offers")] = [this](const rt::HttpRequest& r) {
            const rt::Json body = rt::Json::parse(r.body.toStdString());
            offersSent.push_back(body);
            // The price arrives as text and is turned into a number, so it must come without
            // separators: std::stod would stop at the comma and read 150,000 as 150. Low, currency
            // and slots are required here, the time is optional.
            cases.offer = {{"low", std::stod(body["low"].get<std::string>())}, {"currency", body["currency"]}, {"slots", body["slots"]}};
            if (body.contains("time")) cases.offer["time"] = body["time"];
            return mtest::FakeAnswer::json(200, cases.json());
        };
        h_.service.routes[QStringLiteral("POST /me/cases/9/offers/5")] = [this](const rt::HttpRequest& r) {
            cases.acceptBody = rt::Json::parse(r.body.toStdString());
            cases.accepted = (*cases.acceptBody)["yes"] == true;
            return mtest::FakeAnswer::json(200, cases.json());
        };
    }

    QString lang_, dir_;
    // Declared before the harness and the simulator, which are both built on it, so it also
    // outlives them.
    rt::FakeClock clock_;
    mtest::AppHarness h_{clock_};
    mer::AppFeatures* f_ = nullptr;
    mer::sim::ElmSimulator sim_{clock_, obd_test::carWithCodes()};
    std::shared_ptr<FakePlatform> fakes_ = FakePlatform::make();
    std::unique_ptr<tk::qt::Host> host_;
    int shots_ = 0;

public:
    std::shared_ptr<FakePlatform> fakes() const { return fakes_; }
};

QString outDir() {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/buyer-e2e");
    QDir().mkpath(dir);
    return dir;
}

// A failed ASSERT ends just this function, so steps that later ones rely on are asserted and plain
// observations are expected; the caller goes on to the next flow either way.
void checkACar(const QString& lang) {
    BuyerWindow w(lang, outDir());
    w.open(std::make_shared<mer::BuyerScreen>());
    ASSERT_TRUE(w.shows("buy-step-0"));
    ASSERT_TRUE(w.type("buy-car", QStringLiteral("Toyota Camry")));
    ASSERT_TRUE(w.type("buy-year", QStringLiteral("2012")));
    ASSERT_TRUE(w.type("buy-price", QStringLiteral("9500")));
    ASSERT_TRUE(w.click("buy-currency-USD"));
    w.shot(QStringLiteral("car"));

    // Papers, and the chassis number checked with the service.
    ASSERT_TRUE(w.click("buy-next"));
    ASSERT_TRUE(w.click("buy-name_matches-ok"));
    ASSERT_TRUE(w.click("buy-vin_matches-ok"));
    w.shot(QStringLiteral("papers"));
    ASSERT_TRUE(w.click("buy-vin"));
    ASSERT_TRUE(w.settleUntil("vin-field"));
    ASSERT_TRUE(w.type("vin-field", QStringLiteral("jtdbr32e720012345")));
    ASSERT_TRUE(w.click("vin-check"));
    ASSERT_TRUE(w.settleUntil("vin-facts"));
    ASSERT_TRUE(w.click("recall-load"));
    ASSERT_TRUE(w.settleUntil("recall-note"));
    EXPECT_TRUE(w.shows("recall-12V456000"));
    w.shot(QStringLiteral("vin"));
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.settleUntil("buy-step-1"));

    // Body and wear.
    ASSERT_TRUE(w.click("buy-next"));
    ASSERT_TRUE(w.click("buy-paint-ok"));
    ASSERT_TRUE(w.click("buy-water-issue"));
    ASSERT_TRUE(w.click("buy-next"));
    ASSERT_TRUE(w.type("buy-km", QStringLiteral("98000")));
    ASSERT_TRUE(w.click("buy-pedals-issue"));
    ASSERT_TRUE(w.click("buy-seat-issue"));
    ASSERT_TRUE(w.click("buy-next"));
    ASSERT_TRUE(w.settleUntil("buy-step-4"));

    // The adapter scan on the simulated adapter.
    ASSERT_TRUE(w.click("buy-scan"));
    ASSERT_TRUE(w.settleUntil("obd-host"));
    ASSERT_TRUE(w.type("obd-host", mer::sim::ElmSimulator::host()));
    ASSERT_TRUE(w.type("obd-port", QString::number(w.sim().port())));
    ASSERT_TRUE(w.click("obd-read"));
    ASSERT_TRUE(w.settleUntil("obd-use"));
    w.shot(QStringLiteral("scan-result"));
    ASSERT_TRUE(w.click("obd-use"));
    ASSERT_TRUE(w.settleUntil("buy-codes"));
    EXPECT_TRUE(w.shows("buy-step-4"));

    // The converter test: 45 seconds of readings, then back with the verdict.
    ASSERT_TRUE(w.click("buy-cat"));
    ASSERT_TRUE(w.settleUntil("obd-go"));
    ASSERT_TRUE(w.click("obd-go"));
    ASSERT_TRUE(w.settleUntil("cat-start"));
    ASSERT_TRUE(w.click("cat-start"));
    ASSERT_TRUE(w.settleUntil("cat-reading"));
    w.shot(QStringLiteral("converter-reading"));
    // Up to 40 waits of 2 seconds, 80 in all, leave room for the 45 seconds of readings. The
    // prefix is looked for because any verdict will do here.
    for (int i = 0; i < 40 && !w.showsPrefix(QStringLiteral("cat-result-")); ++i) w.wait(rt::seconds(2));
    ASSERT_TRUE(w.showsPrefix(QStringLiteral("cat-result-")));
    w.settle();
    w.shot(QStringLiteral("converter-verdict"));
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.settleUntil("buy-step-4"));
    EXPECT_TRUE(w.showsPrefix(QStringLiteral("buy-cat-")));
    w.shot(QStringLiteral("scan-step"));

    // The engine run: some samples, the A/C answer, then finish.
    ASSERT_TRUE(w.click("buy-next"));
    ASSERT_TRUE(w.click("buy-run"));
    ASSERT_TRUE(w.settleUntil("obd-go"));
    ASSERT_TRUE(w.click("obd-go"));
    ASSERT_TRUE(w.settleUntil("run-finish"));
    w.wait(rt::seconds(20));
    ASSERT_TRUE(w.click("run-ac-no"));
    w.shot(QStringLiteral("engine-run"));
    ASSERT_TRUE(w.click("run-finish"));
    ASSERT_TRUE(w.settleUntil("buy-run-result"));
    EXPECT_TRUE(w.shows("buy-run-ac"));

    // The verdict and the report.
    ASSERT_TRUE(w.click("buy-next"));
    ASSERT_TRUE(w.settleUntil("buy-step-6"));
    EXPECT_TRUE(w.showsPrefix(QStringLiteral("buy-level-")));
    // These reasons go back to earlier steps: the codes read by the scan, the no given to the A/C
    // question, and the pedals and seat marked as issues.
    EXPECT_TRUE(w.shows("buy-reason-codes"));
    EXPECT_TRUE(w.shows("buy-reason-ac"));
    EXPECT_TRUE(w.shows("buy-reason-wear"));
    w.shot(QStringLiteral("verdict"));
    ASSERT_TRUE(w.click("buy-pdf"));
    w.settle(60);
    ASSERT_TRUE(w.report);
    EXPECT_EQ((*w.report)["locale"], lang.toStdString());
    EXPECT_EQ((*w.report)["facts"][0]["value"], "Toyota Camry");
    EXPECT_EQ((*w.report)["codes"].size(), 3u);
    EXPECT_EQ((*w.report)["sections"][0]["items"].size() >= 3, true);
    ASSERT_EQ(w.fakes()->share->files.size(), 1u);
    EXPECT_EQ(w.fakes()->share->files[0].name, "Mervane-buying.pdf");
}

// Both sides are played in one BuyerWindow: the offer posted as the workshop stays in cases, and
// the owner's page opened next loads it from there.
void answerACase(const QString& lang) {
    BuyerWindow w(lang, outDir());
    // The workshop sends its price and a time.
    w.open(std::make_shared<mer::CaseScreen>(mer::CaseScreen::Args{.caseId = 9, .asPlace = true}));
    ASSERT_TRUE(w.settleUntil("case-offer"));
    w.shot(QStringLiteral("case-workshop"));
    ASSERT_TRUE(w.click("case-offer"));
    ASSERT_TRUE(w.settleUntil("offer-low"));
    ASSERT_TRUE(w.type("offer-low", QStringLiteral("150,000")));
    ASSERT_TRUE(w.type("offer-time", QStringLiteral("two hours")));
    w.shot(QStringLiteral("offer-form"));
    ASSERT_TRUE(w.click("offer-send"));
    ASSERT_TRUE(w.settleUntil("offer-5"));
    ASSERT_EQ(w.offersSent.size(), 1u);
    EXPECT_EQ(w.offersSent[0]["low"], "150000");
    w.shot(QStringLiteral("case-offered"));

    // The owner accepts it.
    w.open(std::make_shared<mer::CaseScreen>(mer::CaseScreen::Args{.caseId = 9}));
    ASSERT_TRUE(w.settleUntil("offer-yes-5"));
    w.shot(QStringLiteral("case-owner"));
    ASSERT_TRUE(w.click("offer-yes-5"));
    ASSERT_TRUE(w.settleUntil("confirm-yes"));
    w.shot(QStringLiteral("case-confirm"));
    ASSERT_TRUE(w.click("confirm-yes"));
    // Waiting for the cancel key lets the accept request be answered before its body is read
    // below.
    ASSERT_TRUE(w.settleUntil("offer-cancel-5"));
    ASSERT_TRUE(w.cases.acceptBody);
    EXPECT_EQ(*w.cases.acceptBody, (rt::Json{{"yes", true}}));
    w.shot(QStringLiteral("case-accepted"));
}

// The same test plays two parts: on X it runs the flows and returns, elsewhere it starts itself in
// a child. The return keeps the child from starting another.
TEST(BuyerOnX, FlowsInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        for (const char* lang : {"en", "ar"}) {
            SCOPED_TRACE(lang);
            checkACar(QString::fromLatin1(lang));
            answerACase(QString::fromLatin1(lang));
        }
        return;
    }
    // Not on an X server: run this test again in a child on an Xvfb.
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("BuyerOnX.FlowsInARealWindow"));
    // Having no X server is a skip, but a child that ran and failed fails this test and prints its
    // output.
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace buyer_e2e
