// Sheets and pages in a real window on an X server (an Xvfb this test starts
// itself), the program's root inside a main window as the host program has
// it: the theme page's "Car screen theme" sheet closed with Escape as the
// window system delivers it and with a click on the dimmed area, Tab kept
// in the sheet; the buyer's helper left with Escape from its second step,
// after its first step's field had the focus. A screenshot of each step in
// English and Arabic (sheets-window-*.png in the build folder).
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/app/route_table.h"
#include "tests/support/app_harness.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "tests/support/text_fit.h"
#include "tests/ui/kit/owner_seed.h"
#include "toolkit/qt/renderer.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QtTest/qtestspontaneevent.h>
#include <functional>
#include <gtest/gtest.h>

namespace sheets_window_test {
namespace {

class Window {
public:
    explicit Window(QString lang) : lang_(std::move(lang)) {
        mer::kit_test::seedOwner(h_, lang_.toLatin1().constData());
        h_.storeText("training.offered", "1");
        h_.start();
        h_.service.offline = true;
        dir_ = QCoreApplication::applicationDirPath() + QStringLiteral("/sheets-window");
        QDir().mkpath(dir_);
    }
    ~Window() {
        if (!host_) return;
        mtest::window::emptyWindow(*host_, clock_);
    }
    void open() {
        host_ = new tk::qt::Host(std::make_shared<mer::MervaneApp>(*h_.app), clock_);
        frame_.setCentralWidget(host_);
        frame_.resize(1280, 820);
        frame_.show();
        frame_.activateWindow();
        for (int i = 0; i < 50 && !frame_.isActiveWindow(); ++i) settle(2);
        settle();
    }
    void settle(int frames = 60) { mtest::window::runFrames(*host_, frames, {.clock = &clock_, .layout = false}); }
    tk::Element* find(const char* key) const { return mtest::window::byKey(*host_, QString::fromLatin1(key)); }
    bool click(const char* key) {
        QWidget* w = mtest::window::clickable(*host_, find(key));
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle();
        return true;
    }
    // The page names of the app's navigator, first page first.
    QStringList routes() const {
        tk::NavigatorState* nav = nullptr;
        std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
            if (nav || !e) return;
            if (auto* se = dynamic_cast<tk::StatefulElement*>(e)) nav = dynamic_cast<tk::NavigatorState*>(se->state());
            if (!nav) e->visitChildren(walk);
        };
        walk(host_->binding().rootElement());
        return nav ? nav->routeNames() : QStringList();
    }
    void go(const mer::AnyPage& page) {
        mer::openRoute(mtest::window::deepestFirst(*host_), page);
        settle();
    }
    // A key as the window system gives it: to the widget with the focus, or
    // to the window when none has it.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &frame_;
        QKeyEvent over(QEvent::ShortcutOverride, k, mods);
        QSpontaneKeyEvent::setSpontaneous(&over);
        qApp->notify(to, &over);
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QSpontaneKeyEvent::setSpontaneous(&press);
        qApp->notify(to, &press);
        settle(20);
    }
    // A click at a point of the window, on whatever lies there.
    void clickAt(QPoint inHost) {
        QWidget* under = frame_.childAt(host_->mapTo(&frame_, inHost));
        ASSERT_TRUE(under);
        const QPointF local = under->mapFrom(host_, QPointF(inHost));
        const QPointF global = host_->mapToGlobal(QPointF(inHost));
        QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&down);
        QSpontaneKeyEvent::setSpontaneous(&up);
        qApp->notify(under, &down);
        qApp->notify(under, &up);
        settle();
    }
    // Whether the focused widget lies in the page on top.
    bool focusOnTop() const {
        const QWidget* f = QApplication::focusWidget();
        if (!f) return false;
        for (const QWidget* v = f; v && v != host_; v = v->parentWidget())
            if (const tk::Element* e = elementOf(v)) return tk::ModalRoute::isOnTop(*e);
        return f == host_;
    }
    void shot(const QString& step) {
        const QString path = QStringLiteral("%1/sheets-window-%2-%3-%4.png").arg(dir_, lang_).arg(++shots_, 2, 10, QChar(u'0')).arg(step);
        EXPECT_TRUE(mtest::window::savePicture(*host_, path)) << path.toStdString();
        mtest::expectNoTextCut(*host_, path);
    }
    tk::qt::Host& host() { return *host_; }

private:
    // The element a view shows, found by walking the tree; null for none.
    const tk::Element* elementOf(const QWidget* v) const {
        const tk::Element* found = nullptr;
        std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
            if (!e || found) return;
            if (host_->viewOf(e) == v) found = e;
            else e->visitChildren(walk);
        };
        walk(host_->binding().rootElement());
        return found;
    }
    QString lang_, dir_;
    int shots_ = 0;
    rt::FakeClock clock_;
    mtest::AppHarness h_{clock_};
    QMainWindow frame_;
    tk::qt::Host* host_ = nullptr;
};

void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    Window w(lang);
    w.open();
    w.go(mer::ThemesPage{});
    ASSERT_EQ(w.routes().last(), QStringLiteral("ThemesScreen"));
    const qsizetype pages = w.routes().size();

    // Escape, sent where the window system sends it.
    ASSERT_TRUE(w.click("theme-car-screen"));
    ASSERT_EQ(w.routes().size(), pages + 1) << "the car screen theme sheet";
    w.shot("car-theme-sheet");
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.routes().size(), pages) << "Escape closes the sheet";

    // A click on the dimmed area above it.
    ASSERT_TRUE(w.click("theme-car-screen"));
    ASSERT_EQ(w.routes().size(), pages + 1);
    w.clickAt(QPoint(20, 20));
    EXPECT_EQ(w.routes().size(), pages) << "a click on the dimmed area closes the sheet";

    // Tab goes round the sheet's own controls, never to the page below.
    ASSERT_TRUE(w.click("theme-car-screen"));
    ASSERT_EQ(w.routes().size(), pages + 1);
    for (int i = 0; i < 6; ++i) {
        w.key(Qt::Key_Tab);
        EXPECT_TRUE(w.focusOnTop()) << "Tab " << i << " stays in the sheet";
    }
    w.shot("car-theme-sheet-tab");
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.routes().size(), pages);

    // The buyer's helper: its first step's field had the focus and is gone
    // on the second step; Escape still leaves the helper.
    w.go(mer::BuyerPage{});
    ASSERT_EQ(w.routes().last(), QStringLiteral("BuyerScreen"));
    QLineEdit* car = mtest::window::lineEditAt(w.host(), w.find("buy-car"));
    ASSERT_TRUE(car);
    mtest::window::focus(car);
    mtest::window::typeKeys(car, QStringLiteral("Camry"));
    w.settle();
    ASSERT_TRUE(w.click("buy-next"));
    ASSERT_TRUE(w.find("buy-step-1"));
    w.shot("buyer-step-2");
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.routes().size(), pages) << "Escape leaves the helper from its second step";
    EXPECT_EQ(w.routes().last(), QStringLiteral("ThemesScreen"));
    w.shot("back-on-themes");
}

TEST(SheetsOnX, EscapeScrimAndTabInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("SheetsOnX.EscapeScrimAndTabInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace sheets_window_test
