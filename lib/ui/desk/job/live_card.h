#pragma once
// The job page's card of live data: the latest value of every recorded
// column with a small trend line, refreshed while the card is in front (its
// page on top, the window shown), the before-and-after comparison, the
// job's sessions (re-marked or removed), and the button that opens the
// recorder.
#include "runtime/clock.h"
#include "runtime/task.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>
#include <vector>

namespace mer {

struct JobLiveCardArgs {
    qint64 job = 0;
    rt::Micros period = rt::seconds(2);
    tk::Key key;
};
class JobLiveCard : public tk::StatefulWidget {
public:
    explicit JobLiveCard(JobLiveCardArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    JobLiveCardArgs args;
};

// Lines through series of numbers on one vertical scale, 2 pixels free at
// top and bottom; each series spread over the full width; the last one 2
// pixels wide, the others 1.5.
class LiveLines : public tk::CustomPainter {
public:
    LiveLines(std::vector<std::vector<double>> series, std::vector<tk::Color> colours) : series(std::move(series)), colours(std::move(colours)) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter&) const override { return true; }
    std::vector<std::vector<double>> series;
    std::vector<tk::Color> colours;
};

// "—" without a value; with digits, exactly that many decimals; with none,
// the rounded value in the screen's number format.
QString lvFig(tk::BuildContext& context, std::optional<double> value, qint64 digits);

// Opens the adapter choice in record mode, then the recorder of the job;
// completes when it is closed.
rt::Task<void> openJobLive(tk::ContextRef ref, qint64 job);

}  // namespace mer
