#pragma once
// A window of the modal route tests laid out the way the program's is: the
// host is the content of a main window, shown off screen on a fake clock,
// with a text field and a button on its first page. Clicks and keys reach
// it the way the window system sends them.
#include "tests/support/window_driver.h"
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/scaffold.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <functional>
#include <gtest/gtest.h>

namespace modal_window {

using render_settle::settle;

// The first view at or below the element keyed `key`.
inline QWidget* viewOf(tk::qt::Host& host, const QString& key) {
    std::function<QWidget*(tk::Element*)> below = [&](tk::Element* e) -> QWidget* {
        if (!e) return nullptr;
        if (QWidget* v = host.viewOf(e)) return v;
        QWidget* found = nullptr;
        e->visitChildren([&](tk::Element* c) {
            if (!found) found = below(c);
        });
        return found;
    };
    return below(mtest::window::byKey(host, key));
}

inline QRect inHost(tk::qt::Host& host, const QWidget* v) { return QRect(v->mapTo(&host, QPoint(0, 0)), v->size()); }

// The first page of the modal tests: a field and a button under a bar.
inline tk::WidgetPtr fieldAndButtonPage() {
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text("Page")}),
                         .body = tk::Column({.children = {tk::TextField({.key = "below-field"}),
                                                          tk::TextButton({.onPressed = [] {}, .child = tk::Text("below")})}})});
}

// The program's window: the host is the content of a main window, showing
// `home` as its first page.
class Window {
public:
    Window(QSize size, const char* lang = "en") : Window(fieldAndButtonPage(), size, lang) {}
    Window(tk::WidgetPtr home, QSize size, const char* lang = "en") {
        host = new tk::qt::Host(tk::App({.home = std::move(home),
                                         .locale = tk::Locale{QString::fromLatin1(lang)},
                                         .navigatorKey = &nav}),
                                clock);
        frame.setCentralWidget(host);
        render_settle::showOffscreen(frame, size);
        QApplication::setActiveWindow(&frame);
        settle(*host, 4, &clock);
    }
    ~Window() {
        host->setRoot(tk::SizedBox::shrink());
        settle(*host, 3, &clock);
    }
    tk::NavigatorState& navigator() { return *nav.currentState(); }
    void sheet(tk::WidgetPtr content, bool scrollControlled = true) {
        auto shown = navigator().push(std::make_shared<tk::BottomSheetRoute>([content](tk::BuildContext&) { return content; },
                                                                             tk::SheetOptions{.showDragHandle = true, .isScrollControlled = scrollControlled}));
        rt::spawn(waitFor(std::move(shown)));
        settle(*host, 6, &clock);
    }
    void dialog(tk::WidgetPtr content) {
        auto shown = navigator().push(std::make_shared<tk::DialogRoute>([content](tk::BuildContext&) { return content; }, tk::DialogOptions{}));
        rt::spawn(waitFor(std::move(shown)));
        settle(*host, 6, &clock);
    }
    int routes() { return int(navigator().routes().size()); }
    // A press and release of the left button at a point of the window, sent
    // to the widget the window system would send it to.
    void clickAt(QPoint at) {
        QWidget* under = frame.childAt(frame.centralWidget()->mapTo(&frame, at));
        ASSERT_TRUE(under);
        const QPointF local = under->mapFrom(host, QPointF(at));
        const QPointF global = host->mapToGlobal(QPointF(at));
        QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(under, &down);
        QApplication::sendEvent(under, &up);
        settle(*host, 4, &clock);
    }
    // A key pressed and let go as the window system gives it: to the
    // focused widget, else to the window.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        QKeyEvent over(QEvent::ShortcutOverride, k, mods);
        QApplication::sendEvent(to, &over);
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &frame, &release);
        settle(*host, 4, &clock);
    }
    bool focusIn(const QString& key) {
        QWidget* f = QApplication::focusWidget();
        QWidget* v = viewOf(*host, key);
        return f && v && (f == v || v->isAncestorOf(f));
    }
    // A click in the middle of `v`, sent where the window system sends it.
    void click(const QWidget* v) { clickAt(v->mapTo(host, v->rect().center())); }
    // Whether the focus ring is drawn.
    bool ringShown() const {
        const QWidget* ring = host->findChild<QWidget*>(QStringLiteral("focus-ring"));
        return ring && ring->isVisible();
    }
    void shot(const QString& name) { ASSERT_TRUE(host->grab().save(QDir::current().filePath(name + QStringLiteral(".png")))); }

    rt::FakeClock clock;
    tk::NavigatorKey nav;
    QMainWindow frame;
    tk::qt::Host* host = nullptr;

private:
    static rt::Task<void> waitFor(rt::Task<std::optional<tk::NoResult>> t) { co_await std::move(t); }
};

inline std::vector<tk::WidgetPtr> rows(int n) {
    std::vector<tk::WidgetPtr> out;
    for (int i = 0; i < n; ++i) out.push_back(tk::Text(QStringLiteral("Row %1 of the sheet, with a few words").arg(i)));
    out.push_back(tk::FilledButton({.onPressed = [] {}, .child = tk::Text("Save"), .key = "save"}));
    return out;
}

}  // namespace modal_window
