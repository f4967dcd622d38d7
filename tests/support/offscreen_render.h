#pragma once
// A page drawn offscreen in a Qt window of a given size on a fake clock, for
// the render tests that write PNG files next to the test program: the window
// set up before the page is first built, the frames run until it settles,
// the picture taken, and the page left again when the window goes. Every
// render also probes what the page shows: words its texts must hold.
#include "runtime/clock.h"
#include "tests/support/shown_texts.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

namespace mtest::offscreen {

// Frames on the fake clock: the events, 50 ms of the clock, a frame and the
// window's layout each.
inline void settle(tk::qt::Host& host, rt::FakeClock& clock, int frames = 30) {
    for (int i = 0; i < frames; ++i) {
        QCoreApplication::processEvents();
        clock.advance(rt::milliseconds(50));
        host.drawFrame();
        if (host.layout()) host.layout()->activate();
    }
}

// Where the window of a page goes: never on screen (the renders), or on
// the screen of the platform (a real window on an X server).
enum class Shown { offscreen, onScreen };

// `root` in a window of `size` that is never shown on screen (unless
// `shown` asks for it), settled over `frames` frames. Leaving it sets an
// empty tree, which ends what still waits on the page.
class Page {
public:
    Page(tk::WidgetPtr root, QSize size, rt::FakeClock& clock, int frames = 30, Shown shown = Shown::offscreen)
        : host((tk::qt::installFonts(), tk::SizedBox::shrink()), clock), size_(size), clock_(clock) {
        // The window has its size before the page is first built.
        if (shown == Shown::offscreen) host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(size);
        host.show();
        QCoreApplication::processEvents();
        host.drawFrame();
        host.setRoot(std::move(root));
        settle(frames);
    }
    ~Page() {
        host.setRoot(tk::SizedBox::shrink());
        host.drawFrame();
        settle(3);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    void settle(int frames) { offscreen::settle(host, clock_, frames); }
    // The window drawn on white, at the size asked for.
    QImage picture() {
        QImage img(size_, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        host.render(&img);
        return img;
    }
    // The window as it draws itself, on its own ground.
    QImage grabbed() { return host.grab().toImage(); }

    tk::qt::Host host;

private:
    QSize size_;
    rt::FakeClock& clock_;
};

// A page to draw under `name`, with the words it must show.
struct Shot {
    const char* name;
    tk::WidgetPtr page;
    QStringList words;
};

// `name`-WIDTHxHEIGHT-`lang`.png in the test program's folder.
inline QString sizedPath(const QString& name, QSize size, const char* lang) {
    return QStringLiteral("%1/%2-%3x%4-%5.png")
        .arg(QCoreApplication::applicationDirPath(), name)
        .arg(size.width())
        .arg(size.height())
        .arg(QString::fromLatin1(lang));
}

// Saves `img` at `path` and checks that it is not blank (more than
// `minColours` colours on a coarse grid).
inline void saveNotBlank(const QImage& img, const QString& path, int minColours = 20) {
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 6)
        for (int x = 0; x < img.width(); x += 6) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), minColours) << path.toStdString();
}

// Checks that the window shows each of `words` (at least one is asked for):
// a page that came up empty, with an error or with other data fails here.
inline void expectShows(QWidget& window, const QStringList& words, const QString& what) {
    EXPECT_FALSE(words.isEmpty()) << what.toStdString() << ": name a word the page shows";
    const QStringList missing = mtest::missingWords(window, words);
    EXPECT_TRUE(missing.isEmpty()) << what.toStdString() << ": not shown: " << missing.join(QStringLiteral(", ")).toStdString()
                                   << "\n  shown: " << mtest::shownTexts(window).join(QStringLiteral(" | ")).toStdString();
}

// saveNotBlank, and the window shows each of `words`.
inline void saveShowing(QWidget& window, const QImage& img, const QString& path, const QStringList& words, int minColours = 20) {
    saveNotBlank(img, path, minColours);
    expectShows(window, words, path);
}

// The window's rectangle of the first view at or below the element keyed
// `key`; empty when the page has none.
inline QRect rectOfKey(tk::qt::Host& host, const QString& key) {
    tk::Element* found = nullptr;
    std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
        if (!found && e->widget().key().value() == key) found = e;
        if (!found) e->visitChildren([&](tk::Element* c) { walk(c); });
    };
    walk(host.binding().rootElement());
    QWidget* view = nullptr;
    std::function<void(tk::Element*)> first = [&](tk::Element* e) {
        if (!view && e->isRenderElement()) view = host.viewOf(e);
        if (!view) e->visitChildren([&](tk::Element* c) { first(c); });
    };
    if (found) first(found);
    if (!view || !view->isVisibleTo(&host)) return {};
    return QRect(view->mapTo(&host, QPoint(0, 0)), view->size());
}

// Scrolls every scroll area of the window to its end, then lets it settle.
inline void scrollToEnd(Page& page) {
    for (int round = 0; round < 4; ++round) {  // lazy rows made at the end may lengthen the list
        for (QAbstractScrollArea* area : page.host.findChildren<QAbstractScrollArea*>())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        page.settle(5);
    }
}

// Scrolled as far as it goes, the page shows the row keyed `row` above the
// (floating) button keyed `button`, clear of it.
inline void expectRowClearsButton(Page& page, const QString& row, const QString& button) {
    scrollToEnd(page);
    const QRect last = rectOfKey(page.host, row);
    const QRect over = rectOfKey(page.host, button);
    ASSERT_FALSE(last.isEmpty()) << row.toStdString();
    ASSERT_FALSE(over.isEmpty()) << button.toStdString();
    EXPECT_LT(last.bottom(), over.top());
}

}  // namespace mtest::offscreen
