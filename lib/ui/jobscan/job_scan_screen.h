#pragma once
// One scan of a workshop job in full: where it came from, the car and
// odometer it names, every module with its codes and what the tool and the
// service say about each, the tool's readings. While the job is open the
// workshop confirms it here: ticks the codes read right, adds what the
// reading missed, sets the moment and whether the customer sees it, keeps
// it or takes it off the job. Closes with true after a save or a drop.
#include "lib/core/diagnosis/job_scans.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

class JobScanScreen : public tk::StatefulWidget {
public:
    struct Args {
        qint64 job = 0;
        JobScan scan;
        bool open = false;
        // The notes of the service's reading of a report, when it was just read.
        std::optional<QString> message;
        tk::Key key;
    };
    explicit JobScanScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The full-screen view of a scan's original report file: a PDF preview, or
// the picture in a pan-and-zoom view.
class JobScanOriginalScreen : public tk::StatefulWidget {
public:
    struct Args {
        qint64 job = 0;
        qint64 scan = 0;
        tk::Key key;
    };
    explicit JobScanOriginalScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The ticked keys a scan starts with: "module.code" of every sure code that
// came from the report, in module and code order.
QStringList initialKeep(const JobScan& scan);

// Pushes the page that explains one code for the workshop.
void openJobCodePage(tk::BuildContext& context, const QString& code);

}  // namespace mer
