#pragma once
// Driving a page in a real Qt window (tk::qt::Host) the way a user does:
// frames run until the page settles, elements found by key, the real Qt
// controls clicked with the mouse and typed into key by key, the texts read
// back and the window saved as a picture. The window tests wrap these in
// their own small driver classes, which add what the page they walk needs.
#include "runtime/clock.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <functional>
#include <vector>

namespace mtest::window {

// How a frame passes: on a fake clock (16 ms of it a frame, and the events
// left over run after the last frame) or on the real one (up to 10 ms of
// events a frame); `layout` activates the window's layout after each frame.
struct Frames {
    rt::FakeClock* clock = nullptr;
    bool layout = true;
};

inline void runFrames(tk::qt::Host& host, int frames, Frames how) {
    for (int i = 0; i < frames; ++i) {
        if (how.clock) {
            how.clock->advance(rt::milliseconds(16));
            QCoreApplication::processEvents();
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        host.drawFrame();
        if (how.layout && host.layout()) host.layout()->activate();
    }
    if (how.clock) QCoreApplication::processEvents();
}

// Draws frames until the window's layout stands still: every shown view keeps
// its place and size over three frames in a row, at most `maxFrames` frames.
// A page just pushed is sized by layouts that run on posted requests, which
// can come frames later on a slow or busy machine; a picture taken before
// would show the page at a size it never has for the user.
inline void settleLayout(tk::qt::Host& host, int maxFrames = 300) {
    const auto places = [&host] {
        std::vector<QRect> out;
        for (QWidget* w : host.findChildren<QWidget*>())
            if (w->isVisible()) out.emplace_back(w->mapTo(&host, QPoint(0, 0)), w->size());
        return out;
    };
    std::vector<QRect> last = places();
    for (int i = 0, still = 0; i < maxFrames && still < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        runFrames(host, 1, {});
        std::vector<QRect> now = places();
        still = now == last ? still + 1 : 0;
        last = std::move(now);
    }
}

// The first element `f` finds in the window, or null.
inline tk::Element* first(tk::qt::Host& host, const tk::testing::Finder& f) {
    const auto found = f.evaluate(host.binding().rootElement());
    return found.empty() ? nullptr : found.front();
}
inline tk::Element* byKey(tk::qt::Host& host, const QString& key) { return first(host, tk::testing::find::byKey(key)); }

// The element at the end of the first children from the root: a context of
// the first page, inside the window's navigator, from which a page opens.
inline tk::Element& deepestFirst(tk::qt::Host& host) {
    std::function<tk::Element*(tk::Element*)> deepest = [&](tk::Element* e) -> tk::Element* {
        tk::Element* last = e;
        e->visitChildren([&](tk::Element* c) {
            if (last == e) last = deepest(c);
        });
        return last;
    };
    return *deepest(host.binding().rootElement());
}

// The first key in the window that starts with `prefix`; empty when none.
inline QString keyStarting(tk::qt::Host& host, const QString& prefix) {
    QString found;
    std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
        if (!found.isEmpty() || !e) return;
        if (const QString k = e->widget().key().value(); k.startsWith(prefix)) {
            found = k;
            return;
        }
        e->visitChildren(walk);
    };
    walk(host.binding().rootElement());
    return found;
}

// The real control at or below `e` that takes a click: a button or a tap
// area, and with `ink` an ink area (chips, cards) too.
inline QWidget* clickable(tk::qt::Host& host, tk::Element* e, bool ink = true) {
    if (!e) return nullptr;
    const bool inked = ink && dynamic_cast<const tk::ShapedInk*>(&e->widget()) != nullptr;
    if (QWidget* v = host.viewOf(e); v && (inked || qobject_cast<QAbstractButton*>(v) || dynamic_cast<tk::qt::TapView*>(v)))
        return v;
    QWidget* found = nullptr;
    e->visitChildren([&](tk::Element* c) {
        if (!found) found = clickable(host, c, ink);
    });
    return found;
}

// The first real view of type `V` at or below `e` (a line edit, a slider), or null.
template <typename V>
V* viewOfType(tk::qt::Host& host, tk::Element* e) {
    if (!e) return nullptr;
    if (auto* typed = qobject_cast<V*>(host.viewOf(e))) return typed;
    V* found = nullptr;
    e->visitChildren([&](tk::Element* c) {
        if (!found) found = viewOfType<V>(host, c);
    });
    return found;
}

// A press and release of the left mouse button in the middle of `w`.
inline void pressMiddle(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    QCoreApplication::sendEvent(w, &up);
}

// A row a lazy list draws itself has no control of its own: its tap goes to
// the first element at or below `e` that has one, as the list passes a click
// on it. False when none has.
inline bool tapInTree(tk::Element* e) {
    if (!e) return false;
    if (const auto t = e->widget().tapTarget(); t.onTap) {
        t.onTap();
        return true;
    }
    bool done = false;
    e->visitChildren([&](tk::Element* c) {
        if (!done) done = tapInTree(c);
    });
    return done;
}

// The real line edit at or inside `e`, or null.
inline QLineEdit* lineEditAt(tk::qt::Host& host, tk::Element* e) {
    QLineEdit* edit = nullptr;
    std::function<void(tk::Element*)> look = [&](tk::Element* x) {
        if (edit || !x) return;
        if (QWidget* v = host.viewOf(x)) {
            edit = qobject_cast<QLineEdit*>(v);
            if (!edit) edit = v->findChild<QLineEdit*>();
            if (edit) return;
        }
        x->visitChildren(look);
    };
    look(e);
    return edit;
}

// Gives `edit` the keyboard focus, with a focus event of its own where the X
// server did not make the window active.
inline void focus(QLineEdit* edit) {
    edit->setFocus();
    if (!edit->hasFocus()) {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(edit, &in);
    }
}

// Sends `text` key by key to `edit` (each key pressed, and with `release`
// released too).
inline void typeKeys(QLineEdit* edit, const QString& text, bool release = true) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        if (release) {
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &up);
        }
    }
}
inline void pressReturn(QWidget* w) {
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &ret);
}

// The texts at and below `e`, joined.
inline QString textBelow(tk::Element* e) {
    if (!e) return {};
    QString out;
    std::function<void(tk::Element*)> walk = [&](tk::Element* x) {
        if (const auto* t = dynamic_cast<const tk::Text*>(&x->widget())) out += t->data;
        x->visitChildren(walk);
    };
    walk(e);
    return out;
}

// The window drawn on white once its layout stands still, saved at `path`.
inline bool savePicture(tk::qt::Host& host, const QString& path) {
    settleLayout(host);
    QImage img(host.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    host.render(&img);
    return img.save(path);
}

// A walk that leaves a page it typed into answers the question asked before
// what was typed is dropped: "Discard" (keyed "confirm-yes") clicked, then
// `settle`. True when the question was there.
inline bool dropTypedIfAsked(tk::qt::Host& host, const std::function<void()>& settle) {
    tk::Element* yes = byKey(host, QStringLiteral("confirm-yes"));
    QWidget* w = yes ? clickable(host, yes, false) : nullptr;
    if (!w || !w->isVisible()) return false;
    pressMiddle(w);
    settle();
    return true;
}

// The back button of the page on top: the last one in the tree that is shown.
inline QWidget* topBackButton(tk::qt::Host& host) {
    const auto found = tk::testing::find::byType<tk::BackButton>().evaluate(host.binding().rootElement());
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        if (QWidget* w = clickable(host, *it, false); w && w->isVisible()) return w;
    return nullptr;
}

// Empties the window and lets its last frames go on the fake clock, so what
// still waits on its pages (an open sheet, a running read) ends.
inline void emptyWindow(tk::qt::Host& host, rt::FakeClock& clock) {
    host.setRoot(tk::SizedBox::shrink());
    host.drawFrame();
    for (int i = 0; i < 3; ++i) {
        clock.advance(rt::milliseconds(16));
        QCoreApplication::processEvents();
    }
}

}  // namespace mtest::window
