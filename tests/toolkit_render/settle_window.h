#pragma once
// A window of the render tests: shown off screen at a size, and settled:
// frames drawn and laid out one after another, with the events between them
// (and, given a fake clock, 50 ms of it before each frame).
#include "runtime/clock.h"
#include "toolkit/qt/renderer.h"

#include <QCoreApplication>
#include <QLayout>
#include <QSize>
#include <QWidget>

namespace render_settle {

inline void showOffscreen(QWidget& window, QSize size) {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(size);
    window.show();
}

inline void settle(tk::qt::Host& h, int frames = 4, rt::FakeClock* clock = nullptr) {
    for (int i = 0; i < frames; ++i) {
        if (clock) clock->advance(rt::milliseconds(50));
        h.drawFrame();
        if (h.layout()) h.layout()->activate();
        QCoreApplication::processEvents();
    }
}

}  // namespace render_settle
