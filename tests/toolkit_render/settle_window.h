#pragma once
// A window of the render tests settles: frames drawn and laid out one after
// another, with the events between them (and, given a fake clock, 50 ms of
// it before each frame).
#include "runtime/clock.h"
#include "toolkit/qt/renderer.h"

#include <QCoreApplication>
#include <QLayout>

namespace render_settle {

inline void settle(tk::qt::Host& h, int frames = 4, rt::FakeClock* clock = nullptr) {
    for (int i = 0; i < frames; ++i) {
        if (clock) clock->advance(rt::milliseconds(50));
        h.drawFrame();
        if (h.layout()) h.layout()->activate();
        QCoreApplication::processEvents();
    }
}

}  // namespace render_settle
