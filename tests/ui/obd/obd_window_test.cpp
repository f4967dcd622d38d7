// The OBD screen in a real Qt window: typing the simulated adapter's address
// and port into the fields, pressing "Read the codes" and reading the codes
// of the car (two stored, one pending). Drawn offscreen in English and
// Arabic (obd-render-*.png: the empty screen, a failure, a result), and run
// once more on an X server of its own (obd-e2e-*.png: the reading and the
// result). The images land in this test's build folder; each shows its
// words from the text table in the window's language.
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "tests/support/text_fit.h"
#include "tests/ui/obd/obd_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/motion.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <functional>
#include <stdexcept>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace obd_test {
namespace {

// The service explains each code (in the window's language); the catalyst
// code is urgent.
void answerExplanations(mtest::AppHarness& h, const QString& lang) {
    h.service.routes[QStringLiteral("POST /codes/explain")] = [lang](const rt::HttpRequest& r) {
        const rt::Json body = rt::parseJson(r.body);
        const std::string code = body.value("code", std::string());
        const bool ar = lang == u"ar";
        const bool lean = code == "P0171";
        const std::string title = lean ? (ar ? "الخليط فقير (البنك 1)" : "System too lean (bank 1)")
                                       : code == "P0420" ? (ar ? "كفاءة الدبّة تحت الحد" : "Catalyst efficiency below threshold")
                                                         : (ar ? "حساس الأوكسجين بطيء" : "O2 sensor slow response");
        rt::Json explanation = {{"code", code},
                                {"kind", "powertrain"},
                                {"urgency", code == "P0420" ? "urgent" : "check_soon"},
                                {"locale", lang.toStdString()},
                                {"title", title},
                                {"meaning", ar ? "الكمبيوتر لاحظ قراءة خارج الحد." : "The engine computer saw a reading out of range."},
                                {"causes", rt::Json::array({ar ? "تسريب هوا" : "Air leak", ar ? "حساس وسخ" : "Dirty sensor"})},
                                {"steps", rt::Json::array({ar ? "افحص الخراطيم" : "Check the hoses"})}};
        return mtest::FakeAnswer::json(200, {{"result", "matched"}, {"normalizedCode", code}, {"baseCode", code}, {"explanation", explanation}});
    };
}

// The OBD screen of mode scan as the app's first page, in a window on a
// fake clock, with the simulated adapter on loopback.
class ObdWindow {
public:
    ObdWindow(QString lang, QString dir, QString prefix) : lang_(std::move(lang)), dir_(std::move(dir)), prefix_(std::move(prefix)) {
        keepCar(h_);
        answerExplanations(h_, lang_);
        f_ = startWired(h_);
        if (!sim_.listen()) throw std::runtime_error("the simulated adapter could not listen");
        // Each exchange takes a little while, so the steps can be seen.
        sim_.adapter().setDelay(rt::milliseconds(120));
    }
    ~ObdWindow() {
        if (!host_) return;
        host_->setRoot(tk::SizedBox::shrink());
        host_->drawFrame();
        settle(20);
        host_.reset();
        mer::sim::runFaked(clock_, f_->monitor().stop());
    }

    void open() {
        const mer::ThemeDef active = h_.app->activeTheme();
        const mer::MerStyle style = mer::MerStyle::from(active);
        auto app = tk::App({.home = std::make_shared<mer::ObdScreen>(mer::ObdScreen::Args{.mode = mer::ObdMode::scan}),
                            .theme = mer::buildTheme(active.light, tk::Brightness::light, style, active.highContrast),
                            .darkTheme = mer::buildTheme(active.dark, tk::Brightness::dark, style, active.highContrast),
                            .themeMode = tk::ThemeMode::light,
                            .locale = tk::Locale{lang_},
                            .supportedLocales = mer::supportedLocales(),
                            .localizationsDelegates = mer::appDelegates()});
        // The window is built with its page and then shown, so it is active
        // with its fields in it and draws their focus as a user sees it.
        host_ = std::make_unique<tk::qt::Host>(h_.wrap(tk::PlatformScope({.services = fakes_->services(), .child = app})), clock_);
        // Offscreen the whole result fits; a real screen is smaller.
        host_->resize(760, QGuiApplication::platformName() == u"xcb" ? 1000 : 2400);
        host_->show();
        settle();
    }

    mer::sim::ElmSimulator& sim() { return sim_; }
    mtest::AppHarness& harness() { return h_; }

    // Lets the sockets, the clock and the frames run.
    void settle(int frames = 60) {
        for (int i = 0; i < frames; ++i) {
            for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
            clock_.advance(rt::milliseconds(16));
            host_->drawFrame();
        }
        QCoreApplication::processEvents();
    }
    // Settles until `key` is shown (false after `frames` frames).
    bool settleUntil(const char* key, int frames = 3000) {
        for (int i = 0; i < frames; ++i) {
            if (shows(key)) return true;
            settle(1);
        }
        return shows(key);
    }

    tk::Element* find(const QString& key) const {
        const auto found = find::byKey(key).evaluate(host_->binding().rootElement());
        return found.empty() ? nullptr : found.front();
    }
    bool shows(const char* key) const { return find(QString::fromLatin1(key)) != nullptr; }
    // Keys shown that begin with `prefix`.
    QStringList keysFrom(const QString& prefix) const {
        QStringList keys;
        std::function<void(tk::Element*)> visit = [&](tk::Element* e) {
            const QString key = e->widget().key().value();
            if (key.startsWith(prefix)) keys << key;
            e->visitChildren(visit);
        };
        visit(host_->binding().rootElement());
        return keys;
    }
    QString textOf(const char* key) const {
        tk::Element* e = find(QString::fromLatin1(key));
        tk::Element* text = nullptr;
        std::function<void(tk::Element*)> visit = [&](tk::Element* x) {
            if (text) return;
            if (dynamic_cast<const tk::Text*>(&x->widget())) text = x;
            else x->visitChildren(visit);
        };
        if (e) visit(e);
        return text ? static_cast<const tk::Text&>(text->widget()).data : QString();
    }

    // With `clickable`, the control that takes a click (button, tap or ink
    // area); else the first view of type `V`.
    template <typename V>
    V* viewBelow(tk::Element* e, bool clickable) const {
        if (clickable) return static_cast<V*>(mtest::window::clickable(*host_, e));
        return mtest::window::viewOfType<V>(*host_, e);
    }

    // A click of the mouse in the middle of the control keyed `key`.
    bool click(const char* key) {
        QWidget* w = viewBelow<QWidget>(find(QString::fromLatin1(key)), true);
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle(2);
        return true;
    }

    // Replaces the text of the field keyed `key` by typing `text` on the keyboard.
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

    // What the field keyed `key` holds.
    QString fieldText(const char* key) const {
        auto* edit = viewBelow<QLineEdit>(find(QString::fromLatin1(key)), false);
        return edit ? edit->text() : QString();
    }

    // Saves the window as it draws itself; it must show each of `words`.
    QString shot(const QString& step, const QStringList& words) {
        const QString path = QStringLiteral("%1/%2-%3-%4.png").arg(dir_, prefix_, lang_, step);
        mtest::window::settleLayout(*host_);
        const QImage image = host_->grab().toImage();
        EXPECT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        mtest::expectNoTextCut(*host_, path);
        mtest::offscreen::expectShows(*host_, words, path);
        return path;
    }

private:
    QString lang_, dir_, prefix_;
    rt::FakeClock clock_;
    mtest::AppHarness h_{clock_};
    mer::AppFeatures* f_ = nullptr;
    mer::sim::ElmSimulator sim_{clock_, carWithCodes()};
    std::shared_ptr<FakePlatform> fakes_ = FakePlatform::make();
    std::unique_ptr<tk::qt::Host> host_;
};

QString outDir(const char* sub) {
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(sub);
    QDir().mkpath(dir);
    return dir;
}

// Types the simulator's address, reads, and checks what the window shows.
void readInAWindow(const QString& lang, const QString& dir, const QString& prefix, bool withFailure) {
    ObdWindow w(lang, dir, prefix);
    w.open();
    ASSERT_TRUE(w.shows("obd-host"));
    EXPECT_EQ(w.fieldText("obd-host"), QStringLiteral("192.168.0.10"));
    const mer::AppLocalizations& l = texts(lang.toLatin1().constData());
    if (prefix == u"obd-render") w.shot(QStringLiteral("1-empty"), {l.toolObd(), l.obdRead()});

    if (withFailure) {
        // Nothing listens on this loopback port: the failure card.
        ASSERT_TRUE(w.type("obd-host", QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(w.type("obd-port", QStringLiteral("1")));
        ASSERT_TRUE(w.click("obd-read"));
        ASSERT_TRUE(w.settleUntil("obd-error"));
        w.settle();
        EXPECT_EQ(w.textOf("obd-error"), texts(lang.toLatin1().constData()).obdErrConnect());
        w.shot(QStringLiteral("2-failure"), {l.obdErrConnect()});
    }

    ASSERT_TRUE(w.type("obd-host", mer::sim::ElmSimulator::host()));
    ASSERT_TRUE(w.type("obd-port", QString::number(w.sim().port())));
    EXPECT_EQ(w.fieldText("obd-port"), QString::number(w.sim().port()));
    ASSERT_TRUE(w.click("obd-read"));
    ASSERT_TRUE(w.settleUntil("obd-step"));
    EXPECT_FALSE(w.shows("obd-error"));
    w.shot(QStringLiteral("3-reading"), {l.obdReading(), l.obdStepAdapter()});
    ASSERT_TRUE(w.settleUntil("obd-code-P0133-stored"));
    w.settle();
    for (const char* code : {"obd-code-P0133-stored", "obd-code-P0420-stored", "obd-code-P0171-pending"}) EXPECT_TRUE(w.shows(code)) << code;
    // The drive verdict and the plan once the explanations answered.
    ASSERT_TRUE(w.settleUntil("obd-verdict-stop"));
    w.settle();
    EXPECT_FALSE(w.keysFrom(QStringLiteral("plan-step-")).isEmpty()) << w.keysFrom(QStringLiteral("plan-")).join(u' ').toStdString();
    EXPECT_FALSE(w.shows("obd-step"));
    EXPECT_EQ(w.sim().accepted(), 1);
    EXPECT_EQ(w.harness().app->scans().scans(QStringLiteral("v1")).size(), 1u);
    // The verdict; offscreen the window is tall enough for the explanation
    // of the urgent code too, in the window's language.
    QStringList result{l.verdictStopTitle(), QStringLiteral("P0420")};
    if (prefix == u"obd-render") result << (lang == u"ar" ? QStringLiteral("كفاءة الدبّة تحت الحد") : QStringLiteral("Catalyst efficiency below threshold"));
    w.shot(QStringLiteral("4-result"), result);
}

TEST(ObdWindow, RendersInEnglishAndArabic) {
    const tk::testing::ReducedMotion still;  // every animation at its end
    for (const char* lang : {"en", "ar"}) readInAWindow(QString::fromLatin1(lang), outDir("obd-render"), QStringLiteral("obd-render"), true);
}

TEST(ObdOnX, ReadsTheCodesInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        for (const char* lang : {"en", "ar"}) readInAWindow(QString::fromLatin1(lang), outDir("obd-e2e"), QStringLiteral("obd-e2e"), false);
        return;
    }
    // Not on an X server: run this test again in a child on an Xvfb.
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("ObdOnX.ReadsTheCodesInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace obd_test
