#pragma once
// Every mode-01 value the car offers, starred values on top, and drive
// recordings of the starred values.
#include "lib/ui/obd/obd_modes.h"
#include "runtime/clock.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/tk.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace mer {

class ProLiveScreen : public tk::StatefulWidget {
public:
    struct Args {
        LinkFactory links;
        rt::Micros interval = rt::milliseconds(150);
        tk::Key key;
    };
    explicit ProLiveScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The lowest and highest value seen and the last 60 samples of one value.
struct ValueTrack {
    static constexpr std::size_t kSamples = 60;
    std::optional<double> lowest;
    std::optional<double> highest;
    std::vector<double> samples;
    void add(double x);
};

// The supported PIDs in polling order: bit maps and bit fields left out,
// the priority list (engine speed, road speed, temperatures, ...) first,
// then the rest in ascending order.
std::vector<int> liveOrder(const std::set<int>& supported);
// The PIDs read in every cycle: those of the starred value ids ("0C",
// "14b") that the car offers, in starring order, each once; when there are
// none, the first six of the polling order.
std::vector<int> fastPids(const QStringList& starred, const std::vector<int>& supported);

// The small graph of a starred value: a 2-unit line through the samples,
// scaled between their lowest and highest (flat at mid-height when equal).
class SparkPainter : public tk::CustomPainter {
public:
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    std::vector<double> samples;
    tk::Color colour;
};

}  // namespace mer
