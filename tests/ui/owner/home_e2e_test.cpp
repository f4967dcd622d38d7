// The owner's first steps in a real window on an X server (an Xvfb this test
// starts itself): a signed-in owner with an empty garage starts the program
// from its root, the vehicle picker opens, a car is added, the home tab shows
// the hero card and the tools, the car photo sheet opens from the hero card,
// and the tank log (with the gas-kit sheet, which keeps the kit and says what
// is missing when its odometer is empty), the year plan, the running costs
// and the service records open from their tiles. A screenshot of each step in
// English and Arabic.
#include "lib/core/carlog/car_book.h"
#include "lib/ui/app/mervane_app.h"
#include "tests/support/app_harness.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "tests/ui/kit/harness_window.h"
#include "tests/ui/vehicle/vehicle_test_support.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace tk::testing;

namespace home_e2e {
namespace {

class Window : public mer::kit_test::HarnessWindow {
public:
    Window(QString dir, QString lang) : HarnessWindow(std::move(dir), std::move(lang), "home") {
        h_.run(h_.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        h_.storeText("auth.user", R"({"id":"u1","isGuest":false,"email":"owner@example.com"})");
        h_.storeText("prefs.onboarded", "1");
        h_.storeText("prefs.locale", lang_.toLatin1().constData());
        h_.storeText("training.offered", "1");
        h_.storeText("push.prompt.answered", "1");
        // Reminders already on and allowed: no notifications nudge over the steps.
        h_.storeText("prefs.phoneReminders", "1");
        h_.storeText("notices.allowed", "1");
        h_.withFeatures = true;
        vehicle_test::keepCatalog(h_, vehicle_test::smallCatalog());
        h_.start();
        // Offline from here on: the new car stays as it was saved.
        h_.service.offline = true;
    }
    void escape() {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(host_.get(), &down);
        settle();
    }
    // Keys typed as the X server sends them: each to the control that has
    // the focus when it arrives, with no frame drawn in between (a quick
    // typist is faster than a page opens).
    void typeQuickly(const char* key, const QString& text) {
        QLineEdit* edit = mtest::window::lineEditAt(*host_, find(QString::fromLatin1(key)));
        ASSERT_TRUE(edit) << key;
        mtest::window::focus(edit);
        for (const QChar c : text) {
            QWidget* to = QApplication::focusWidget();
            if (!to || !host_->isAncestorOf(to)) to = host_->window()->focusWidget();
            if (!to) to = edit;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(to, &press);
            QCoreApplication::sendEvent(to, &release);
            QCoreApplication::processEvents();
        }
        settle();
    }
    QLineEdit* lineEdit(const char* key) const { return mtest::window::lineEditAt(*host_, find(QString::fromLatin1(key))); }
    QWidget* focused() const {
        QWidget* f = QApplication::focusWidget();
        return f ? f : host_->window()->focusWidget();
    }
    QStringList routes() const { return tk::Navigator::of(mtest::window::deepestFirst(*host_)).routeNames(); }
    // The picture of the window's part `r` (the app bar).
    QImage part(QRect r) {
        QImage img(host_->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        host_->render(&img);
        return img.copy(r);
    }
    // A control given the focus from the keyboard, then scrolled under the
    // app bar: the focus ring must not be drawn over the bar.
    void scrollUnderTheBar(const char* key) {
        tk::Element* bar = mtest::window::first(*host_, tk::testing::find::byType<tk::AppBar>());
        ASSERT_TRUE(bar);
        const std::optional<QRectF> barAt = host_->binding().rectOf(*bar);
        ASSERT_TRUE(barAt);
        const QRect barRect = barAt->toAlignedRect();
        tk::Element* e = find(QString::fromLatin1(key));
        ASSERT_TRUE(e) << key;
        QWidget* control = mtest::window::clickable(*host_, e);
        ASSERT_TRUE(control) << key;
        QAbstractScrollArea* area = nullptr;
        for (QWidget* p = control->parentWidget(); p && !area; p = p->parentWidget()) area = qobject_cast<QAbstractScrollArea*>(p);
        ASSERT_TRUE(area) << key;
        control->setFocus(Qt::TabFocusReason);
        settle(5);
        // The control's top a little under the viewport's top: it sits under the bar.
        const int y = control->mapTo(area->viewport(), QPoint(0, 0)).y();
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + y + control->height() / 2);
        settle(10);
        const QImage ringed = part(barRect);
        control->clearFocus();
        settle(10);
        const QImage bare = part(barRect);
        EXPECT_EQ(ringed, bare) << "the focus ring of a control scrolled under the bar is not drawn over it";
        area->verticalScrollBar()->setValue(0);
        settle(10);
    }
    bool rightToLeft(const char* key) const {
        tk::Element* e = find(QString::fromLatin1(key));
        QWidget* v = e ? host_->viewOf(e) : nullptr;
        return v && v->layoutDirection() == Qt::RightToLeft;
    }
};

void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/owner-home");
    QDir().mkpath(dir);
    Window w(dir, lang);
    w.open();
    // A signed-in owner without a car is taken to the picker at once.
    ASSERT_TRUE(w.shows("make-toyota"));
    w.shot(QStringLiteral("picker"));
    for (const char* step : {"make-toyota", "model-corolla", "year-2018", "variant-cor-e170"}) ASSERT_TRUE(w.click(step)) << step;
    w.shot(QStringLiteral("picker-details"));
    ASSERT_TRUE(w.click("vehicle-save"));
    w.settle(200);
    ASSERT_EQ(w.harness().app->vehicles().size(), 1u);
    // The home tab of the new car.
    ASSERT_TRUE(w.shows("home-variant-line"));
    EXPECT_EQ(w.rightToLeft("home-variant-line"), lang == u"ar");
    for (const char* key : {"card-reading", "card-alerts", "card-maintenance", "tool-main-expenses", "tools-0", "tools-3"})
        EXPECT_TRUE(w.shows(key)) << key;
    w.shot(QStringLiteral("home-tab"));
    // "Look for a feature": "season" typed quickly opens one tools page with
    // the whole word in its search, whose field has the caret.
    w.typeQuickly("tools-search-field", QStringLiteral("season"));
    EXPECT_EQ(w.routes().count(QStringLiteral("ToolsSearchScreen")), 1) << w.routes().join(u',').toStdString();
    ASSERT_TRUE(w.lineEdit("tools-query"));
    EXPECT_EQ(w.lineEdit("tools-query")->text(), QStringLiteral("season"));
    EXPECT_EQ(w.focused(), w.lineEdit("tools-query")) << "the tools page's search has the caret";
    w.shot(QStringLiteral("tools-search"));
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.shows("home-variant-line"));
    EXPECT_EQ(w.lineEdit("tools-search-field")->text(), QString()) << "the entry is empty again";
    // A tile focused from the keyboard and scrolled under the home's bar.
    w.scrollUnderTheBar("tool-records");
    // The car photo sheet from the hero card; Escape closes it.
    ASSERT_TRUE(w.click("hero-photo"));
    ASSERT_TRUE(w.shows("photo-camera"));
    EXPECT_TRUE(w.shows("photo-gallery"));
    EXPECT_FALSE(w.shows("photo-remove")) << "the new car has no photo of its own";
    w.shot(QStringLiteral("photo-sheet"));
    w.escape();
    ASSERT_FALSE(w.shows("photo-camera"));
    struct Tile {
        const char* tile;
        const char* page;
    };
    for (const Tile& t : {Tile{"tool-tank", "tank-list"}, Tile{"tool-year", "year-empty"}, Tile{"tool-expenses", "exp-list"},
                          Tile{"tool-records", "records-list"}}) {
        ASSERT_TRUE(w.click(t.tile)) << t.tile;
        ASSERT_TRUE(w.shows(t.page)) << t.page;
        w.shot(QString::fromLatin1(t.page));
        if (QLatin1String(t.page) == QLatin1String("tank-list")) {
            // The gas-kit sheet: saved without the kit's odometer it stays
            // open and says what is missing.
            ASSERT_TRUE(w.click("gas-edit"));
            ASSERT_TRUE(w.shows("gas-km"));
            ASSERT_TRUE(w.click("gas-save"));
            EXPECT_TRUE(w.shows("gas-km")) << "the sheet stays open";
            w.shot(QStringLiteral("gas-sheet"));
            w.escape();
            ASSERT_FALSE(w.shows("gas-km"));
            EXPECT_FALSE(w.harness().app->book().profile(w.harness().app->currentVehicle()->id).gasKm);
        }
        ASSERT_TRUE(w.back()) << t.page;
        ASSERT_TRUE(w.shows("home-variant-line"));
    }
}

TEST(OwnerHomeOnX, AddACarAndOpenTheLogPagesInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("OwnerHomeOnX.AddACarAndOpenTheLogPagesInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace home_e2e
