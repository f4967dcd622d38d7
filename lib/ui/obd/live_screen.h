#pragma once
// Every live value the car offers, refreshed pass after pass.
#include "lib/ui/obd/obd_modes.h"
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

// The owner's simple live view: connects through a new link from the
// factory, then reads one pass of engine values after another (a 300 ms
// pause after each) until the page is left or the link fails.
class LiveScreen : public tk::StatefulWidget {
public:
    struct Args {
        LinkFactory links;
        tk::Key key;
    };
    explicit LiveScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// A fuel trim as shown on its tile: "+" for zero and up, U+2212 below zero,
// the absolute value with one decimal and "%" ("−3.1%", "+0.0%").
QString fuelTrimText(double percent);

// The coolant temperature from which the page warns that the engine is very hot.
inline constexpr int kLiveHotCoolant = 110;
// The pause after each pass of values.
inline constexpr rt::Micros kLivePause = rt::milliseconds(300);

}  // namespace mer
