#pragma once
// A pro screen in a real Qt window (shown on an X server, or drawn
// offscreen) under a real controller on a fake clock, clicked through its Qt
// widgets and saved as PNG pictures that are checked for the words they
// show.
#include "lib/ui/kit/format.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/window_driver.h"
#include "tests/support/text_fit.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>

namespace proscreens_test {

class WindowRig {
public:
    explicit WindowRig(bool offscreen) : offscreen_(offscreen) {}
    ~WindowRig() { close(); }

    // Leaving the window ends what still waits on its pages.
    void close() {
        if (!page_) return;
        page_->host.setRoot(tk::SizedBox::shrink());
        page_->host.drawFrame();
        // Up to ten seconds of the clock: a run that was reading from the
        // adapter sees its screen gone and ends.
        for (int i = 0; i < 625; ++i) {
            clock.advance(rt::milliseconds(16));
            QCoreApplication::processEvents();
        }
        page_.reset();
    }
    void open(tk::WidgetPtr home, const QString& lang, QSize size = {520, 1000}) {
        close();
        if (!h.app) h.start();
        auto app = tk::App({.home = std::move(home),
                            .themeMode = tk::ThemeMode::light,
                            .locale = tk::Locale{lang},
                            .localizationsDelegates = {mer::appLocalizationsDelegate()},
                            .navigatorKey = &nav});
        using mtest::offscreen::Shown;
        page_ = std::make_unique<mtest::offscreen::Page>(h.wrap(tk::PlatformScope({.services = platform->services(), .child = app})), size,
                                                         clock, 0, offscreen_ ? Shown::offscreen : Shown::onScreen);
        settle();
    }
    void settle(int frames = 40) { mtest::window::runFrames(page_->host, frames, {.clock = &clock}); }
    tk::Element* find(const tk::testing::Finder& f) const { return mtest::window::first(page_->host, f); }
    bool shows(const char* key) const { return find(tk::testing::find::byKey(QString::fromLatin1(key))) != nullptr; }
    // Buttons, tap areas and ink areas (chips, cards) take clicks.
    QWidget* viewBelow(tk::Element* e) const { return mtest::window::clickable(page_->host, e); }
    // A mouse click in the middle of the control keyed `key`.
    bool click(const char* key) {
        QWidget* w = viewBelow(find(tk::testing::find::byKey(QString::fromLatin1(key))));
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle(5);
        return true;
    }
    // The same for the field keyed `key`.
    bool type(const char* key, const QString& text, bool replace = false) {
        return type(tk::testing::find::byKey(QString::fromLatin1(key)), text, replace);
    }
    // Types `text` key by key into the line edit at or inside the element
    // found (over what it holds with `replace`).
    bool type(const tk::testing::Finder& f, const QString& text, bool replace = false) {
        QLineEdit* edit = mtest::window::lineEditAt(page_->host, find(f));
        if (!edit) return false;
        edit->setFocus();
        if (replace) edit->selectAll();
        mtest::window::typeKeys(edit, text);
        settle(10);
        return true;
    }
    // Frames until `done`, or until a minute of real time has passed.
    template <typename Pred>
    bool waitFor(Pred done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 60000) settle(5);
        return done();
    }
    // Scrolls the tallest visible list to `fraction` of its length.
    void scrollTo(double fraction) {
        QScrollArea* best = nullptr;
        for (QScrollArea* a : page_->host.findChildren<QScrollArea*>())
            if (a->isVisible() && (!best || a->height() > best->height())) best = a;
        if (!best) return;
        best->verticalScrollBar()->setValue(int(fraction * best->verticalScrollBar()->maximum()));
        settle(5);
    }
    // Saves the window as `name`.png in the test's build folder. A render
    // names the words the window must show; a walk's step, which checks
    // its keys itself, may name none.
    void shot(const QString& name, const QStringList& words = {}) {
        const QString path = QStringLiteral("%1/%2.png").arg(QCoreApplication::applicationDirPath(), name);
        mtest::window::settleLayout(page_->host);
        EXPECT_TRUE(page_->picture().save(path)) << path.toStdString();
        mtest::expectNoTextCut(page_->host, path);
        if (!words.isEmpty()) mtest::offscreen::expectShows(page_->host, words, path);
    }
    void push(tk::WidgetPtr page) {
        if (auto* n = nav.currentState()) rt::spawn(untilClosed(n->push(tk::pageRoute(std::move(page)))));
        settle(30);
    }

    rt::FakeClock clock;
    mtest::AppHarness h{clock};
    std::shared_ptr<tk::testing::FakePlatform> platform = tk::testing::FakePlatform::make();
    tk::NavigatorKey nav;

private:
    static rt::Task<void> untilClosed(rt::Task<std::optional<tk::NoResult>> page) { co_await std::move(page); }
    bool offscreen_;
    std::unique_ptr<mtest::offscreen::Page> page_;
};

}  // namespace proscreens_test
