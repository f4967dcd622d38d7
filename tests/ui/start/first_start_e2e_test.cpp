// The first start from end to end: the language page, Arabic turning the
// program right to left, the desktop welcome, the tour, browsing as a guest
// into the home shell, and a restart that opens the home shell directly.
// The real root (MervaneApp) is driven once through the tester, and once in a real window on an X server (an
// Xvfb this test starts itself), clicking the real buttons and saving a
// screenshot of each step in English and Arabic.
#include "lib/ui/app/mervane_app.h"
#include "tests/support/app_harness.h"
#include "tests/support/window_driver.h"
#include "tests/support/text_fit.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/tester.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

TEST(FirstStart, EndToEndThroughTheTester) {
    WidgetTester t;
    mtest::AppHarness h(t.clock());
    h.start();
    t.pumpBare(std::make_shared<mer::MervaneApp>(*h.app));
    t.pumpAndSettle();
    auto tap = [&](const char* key) {
        t.tap(find::byKey(QString::fromLatin1(key)));
        t.pumpAndSettle();
    };

    // A first start in English shows the language page.
    ASSERT_TRUE(t.exists(find::byKey("start-title")));
    EXPECT_EQ(t.text(find::byKey("start-title")), QStringLiteral("Choose your language"));
    EXPECT_EQ(t.directionAt(find::byKey("start-title")), tk::TextDirection::ltr);
    // Choosing Arabic turns it right to left.
    tap("lang-ar");
    EXPECT_EQ(t.directionAt(find::byKey("start-title")), tk::TextDirection::rtl);
    // Continue leads to the desktop welcome.
    tap("start-continue");
    ASSERT_TRUE(t.exists(find::byKey("desktop-title")));
    EXPECT_EQ(t.text(find::byKey("desktop-title")), QStringLiteral("Mervane للورش"));
    // "I own a car" leads to the tour.
    tap("desktop-owner");
    ASSERT_TRUE(t.exists(find::byKey("tour-title-0")));
    tap("tour-skip");
    // "Browse as a guest" reaches the home shell.
    tap("tour-guest");
    EXPECT_TRUE(t.exists(find::byKey("home-shell").includingOffstage()));
    EXPECT_FALSE(t.exists(find::byKey("start-title")));

    // A restart opens the home shell directly, still in Arabic.
    t.pumpBare(tk::SizedBox::shrink());
    h.start();
    t.pumpBare(std::make_shared<mer::MervaneApp>(*h.app));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("home-shell").includingOffstage()));
    EXPECT_FALSE(t.exists(find::byKey("start-title").includingOffstage()));
    EXPECT_EQ(t.directionAt(find::byKey("home-shell").includingOffstage()), tk::TextDirection::rtl);
}

// ------------------------------------------------------------ real window

// The program's root in a real window on the fake clock, clicked through
// its Qt widgets.
class Window {
public:
    explicit Window(QString dir, QString lang) : dir_(std::move(dir)), lang_(std::move(lang)) { h_.start(); }
    ~Window() { close(); }
    // Leaving the window ends what still waits on its pages (an open sheet).
    void close() {
        if (!host_) return;
        mtest::window::emptyWindow(*host_, clock_);
        host_.reset();
    }

    void open() {
        host_ = std::make_unique<tk::qt::Host>(std::make_shared<mer::MervaneApp>(*h_.app), clock_);
        host_->resize(1000, 760);
        host_->show();
        settle();
    }
    void restart() {
        close();
        h_.start();
        open();
    }
    // Lets animations and awaited work run to their end.
    void settle(int frames = 100) { mtest::window::runFrames(*host_, frames, {.clock = &clock_, .layout = false}); }
    tk::Element* find(const QString& key) const { return mtest::window::byKey(*host_, key); }
    bool shows(const char* key) const { return find(QString::fromLatin1(key)) != nullptr; }
    // Buttons, tap areas and ink areas take clicks.
    QWidget* viewBelow(tk::Element* e) const { return mtest::window::clickable(*host_, e); }
    // A click of the mouse in the middle of the control keyed `key`.
    bool click(const char* key) {
        QWidget* w = viewBelow(find(QString::fromLatin1(key)));
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle();
        return true;
    }
    // The back button of the top page's app bar.
    bool back() {
        const auto found = find::byType<tk::BackButton>().evaluate(host_->binding().rootElement());
        QWidget* w = found.empty() ? nullptr : viewBelow(found.front());
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle();
        return true;
    }
    bool rightToLeft(const char* key) const {
        tk::Element* e = find(QString::fromLatin1(key));
        QWidget* v = e ? host_->viewOf(e) : nullptr;
        return v && v->layoutDirection() == Qt::RightToLeft;
    }
    // Scrolls the visible scrolling area of the top page that has the most
    // to scroll with the mouse wheel, and checks that its bar follows the
    // content: the thumb at the top while the content is at its start, and
    // further down (with a larger value) once the content moved up.
    void scrollsForwards(const char* page) {
        SCOPED_TRACE(page);
        QAbstractScrollArea* area = nullptr;
        for (auto* a : host_->findChildren<QAbstractScrollArea*>())
            if (a->isVisible() && a->verticalScrollBar()->maximum() > 0 &&
                (!area || a->verticalScrollBar()->maximum() >= area->verticalScrollBar()->maximum()))
                area = a;
        ASSERT_TRUE(area) << "nothing to scroll";
        QScrollBar* bar = area->verticalScrollBar();
        EXPECT_EQ(bar->orientation(), Qt::Vertical);
        EXPECT_FALSE(bar->invertedAppearance());
        auto thumb = [&] {
            QStyleOptionSlider o;
            o.initFrom(bar);
            o.orientation = Qt::Vertical;
            o.minimum = bar->minimum();
            o.maximum = bar->maximum();
            o.sliderPosition = bar->sliderPosition();
            o.sliderValue = bar->value();
            o.singleStep = bar->singleStep();
            o.pageStep = bar->pageStep();
            o.upsideDown = bar->invertedAppearance();
            return bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, bar);
        };
        QWidget* content = nullptr;
        for (QWidget* c : area->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisible()) content = c;
        const int contentTop = content ? content->mapTo(area->viewport(), QPoint(0, 0)).y() : 0;
        EXPECT_EQ(bar->value(), 0);
        const QRect startThumb = thumb();
        EXPECT_LE(startThumb.top(), bar->height() / 4) << "the thumb starts at the top";
        const QPointF at = QRectF(area->viewport()->rect()).center();
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(area->viewport(), &wheel);
            settle(10);
        }
        EXPECT_GT(bar->value(), 0) << "the wheel scrolls down";
        EXPECT_GT(thumb().top(), startThumb.top()) << "the thumb moves down with it";
        if (content) EXPECT_LT(content->mapTo(area->viewport(), QPoint(0, 0)).y(), contentTop) << "the content moves up";
        // Dragging the bar to its end shows the content's end.
        bar->setValue(bar->maximum());
        settle(10);
        EXPECT_GE(thumb().bottom(), bar->height() - bar->height() / 4) << "the thumb at the bottom";
    }
    // Types `text` into the field keyed `key`, key by key.
    bool type(const char* key, const QString& text) {
        QLineEdit* edit = mtest::window::lineEditAt(*host_, find(QString::fromLatin1(key)));
        if (!edit) return false;
        edit->setFocus();
        mtest::window::typeKeys(edit, text);
        settle(10);
        return true;
    }
    mtest::AppHarness& harness() { return h_; }
    // Scrolls the page's longest scrolling area from its start to its end
    // and gives the texts that were ever drawn cut.
    QStringList clippedTextsWhileScrolling() {
        QAbstractScrollArea* area = nullptr;
        for (auto* a : host_->findChildren<QAbstractScrollArea*>())
            if (a->isVisible() && (!area || a->verticalScrollBar()->maximum() > area->verticalScrollBar()->maximum())) area = a;
        QStringList out = mtest::clippedTexts(*host_);
        if (!area) return out;
        QScrollBar* bar = area->verticalScrollBar();
        for (int at = 0; at <= bar->maximum(); at += std::max(1, bar->pageStep() / 2)) {
            bar->setValue(at);
            settle(4);
            for (const QString& c : mtest::clippedTexts(*host_))
                if (!out.contains(c)) out << c;
        }
        bar->setValue(0);
        settle(4);
        return out;
    }
    void shot(const QString& step) {
        const QString path = QStringLiteral("%1/first-start-%2-%3-%4.png").arg(dir_, lang_).arg(++shots_, 2, 10, QChar(u'0')).arg(step);
        mtest::window::settleLayout(*host_);
        EXPECT_TRUE(host_->grab().toImage().save(path)) << path.toStdString();
    }

private:
    QString dir_, lang_;
    rt::FakeClock clock_;
    mtest::AppHarness h_{clock_};
    std::unique_ptr<tk::qt::Host> host_;
    int shots_ = 0;
};

void walkInARealWindow(const QString& lang) {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/first-start");
    QDir().mkpath(dir);
    Window w(dir, lang);
    w.open();
    ASSERT_TRUE(w.shows("start-title"));
    EXPECT_FALSE(w.rightToLeft("start-title"));
    w.shot(QStringLiteral("language"));
    if (lang == u"ar") {
        ASSERT_TRUE(w.click("lang-ar"));
        EXPECT_TRUE(w.rightToLeft("start-title"));
        w.shot(QStringLiteral("language-arabic"));
    }
    ASSERT_TRUE(w.click("start-continue"));
    ASSERT_TRUE(w.shows("desktop-title"));
    EXPECT_EQ(w.rightToLeft("desktop-title"), lang == u"ar");
    w.shot(QStringLiteral("desktop-welcome"));
    ASSERT_TRUE(w.click("desktop-owner"));
    ASSERT_TRUE(w.shows("tour-title-0"));
    w.shot(QStringLiteral("tour-1"));
    for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(w.click("tour-next"));
        ASSERT_TRUE(w.shows(QStringLiteral("tour-title-%1").arg(i).toLatin1().constData()));
        w.shot(QStringLiteral("tour-%1").arg(i + 1));
    }
    // The account page on both modes and the password reset, then back.
    ASSERT_TRUE(w.click("tour-register"));
    ASSERT_TRUE(w.shows("account-name"));
    w.shot(QStringLiteral("account-register"));
    ASSERT_TRUE(w.click("account-submit"));  // empty: every check speaks
    w.shot(QStringLiteral("account-register-checks"));
    ASSERT_TRUE(w.click("account-toggle-1"));
    ASSERT_TRUE(w.shows("account-forgot"));
    w.shot(QStringLiteral("account-sign-in"));
    ASSERT_TRUE(w.click("account-forgot"));
    ASSERT_TRUE(w.shows("forgot-email"));
    w.shot(QStringLiteral("password-reset"));
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.shows("tour-guest"));
    ASSERT_TRUE(w.click("tour-guest"));
    ASSERT_TRUE(w.shows("home-shell"));
    w.shot(QStringLiteral("home"));
    // Scroll bars of a tab and of pushed pages run the same way.
    ASSERT_TRUE(w.click("nav-settings"));
    w.scrollsForwards("settings");
    ASSERT_TRUE(w.click("open-themes"));
    w.shot(QStringLiteral("themes"));
    w.scrollsForwards("themes");
    w.shot(QStringLiteral("themes-scrolled"));
    ASSERT_TRUE(w.back());
    w.restart();
    ASSERT_TRUE(w.shows("home-shell"));
    EXPECT_FALSE(w.shows("start-title"));
    w.shot(QStringLiteral("restart-home"));
}

// A guest taps "Create an account and add your car" on the guest home,
// signs up, and the vehicle picker opens, clicked through in a real window
// (there the guest home has left the tree by the time the account exists, so
// the picker opens from the navigator).
void signUpFromTheGuestHome(const QString& lang) {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/first-start");
    QDir().mkpath(dir);
    Window w(dir, lang);
    const rt::Json member = {{"id", "u1"}, {"isGuest", false}, {"email", "sara@example.com"}, {"name", "Sara"}};
    w.harness().service.routes["POST /auth/register"] = [member](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, {{"token", "tok-member"}, {"user", member}});
    };
    w.harness().service.routes["GET /me"] = [member](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"user", member}}); };
    w.open();
    if (lang == u"ar") ASSERT_TRUE(w.click("lang-ar"));
    ASSERT_TRUE(w.click("start-continue"));
    ASSERT_TRUE(w.click("desktop-owner"));
    ASSERT_TRUE(w.click("tour-skip"));
    ASSERT_TRUE(w.click("tour-guest"));
    if (w.shows("offer-later")) ASSERT_TRUE(w.click("offer-later"));  // the tour's offer is put off
    ASSERT_TRUE(w.shows("guest-cta"));
    EXPECT_FALSE(w.shows("offer-later"));
    w.shot(QStringLiteral("guest-home"));
    // Every text of the guest home keeps its last line and its glyphs whole.
    const QStringList cut = w.clippedTextsWhileScrolling();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
    ASSERT_TRUE(w.click("guest-cta"));
    ASSERT_TRUE(w.shows("account-email"));
    if (w.shows("account-name")) ASSERT_TRUE(w.type("account-name", QStringLiteral("Sara")));
    ASSERT_TRUE(w.type("account-email", QStringLiteral("sara@example.com")));
    ASSERT_TRUE(w.type("account-password", QStringLiteral("secret-123")));
    w.shot(QStringLiteral("guest-sign-up"));
    ASSERT_TRUE(w.click("account-submit"));
    w.settle(200);
    w.shot(QStringLiteral("guest-signed-up"));
    EXPECT_FALSE(w.shows("account-email"));
    EXPECT_TRUE(w.shows("picker-search")) << "the vehicle picker is open";
}

TEST(FirstStartOnX, SigningUpFromTheGuestHomeOpensThePicker) {
    if (QGuiApplication::platformName() == u"xcb") {
        signUpFromTheGuestHome(QStringLiteral("en"));
        signUpFromTheGuestHome(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("FirstStartOnX.SigningUpFromTheGuestHomeOpensThePicker"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

TEST(FirstStartOnX, StepsInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        walkInARealWindow(QStringLiteral("en"));
        walkInARealWindow(QStringLiteral("ar"));
        return;
    }
    // Not on an X server: run this test again in a child on an Xvfb.
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("FirstStartOnX.StepsInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
