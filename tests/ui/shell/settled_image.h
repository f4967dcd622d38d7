#pragma once
// A tree drawn offscreen in a Qt window of the given size on a fake clock,
// once its layout settled, for render tests that write PNG files.
#include "tests/support/text_fit.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QStringList>

namespace shell_test {

// Draws the tree offscreen, letting the layout settle over several frames
// (rows whose size is known only after a first layout).
inline QImage settledImage(tk::WidgetPtr root, QSize size, QStringList* clipped = nullptr) {
    tk::qt::installFonts();
    rt::FakeClock clock;
    // The window has its size before the screen is first built.
    tk::qt::Host host(tk::SizedBox::shrink(), clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(size);
    host.show();
    QCoreApplication::processEvents();
    host.drawFrame();
    host.setRoot(std::move(root));
    for (int i = 0; i < 40; ++i) {
        QCoreApplication::processEvents();
        clock.advance(rt::milliseconds(50));
        host.drawFrame();
        if (host.layout()) host.layout()->activate();
    }
    QCoreApplication::processEvents();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    host.render(&img);
    if (clipped) *clipped = mtest::clippedTexts(host);
    // Leaving the page ends what still waits on it (the open sheet).
    host.setRoot(tk::SizedBox::shrink());
    host.drawFrame();
    for (int i = 0; i < 3; ++i) {
        clock.advance(rt::milliseconds(50));
        QCoreApplication::processEvents();
    }
    return img;
}

}  // namespace shell_test
