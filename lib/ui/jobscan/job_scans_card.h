#pragma once
// The scans a workshop keeps on a job, on the job's page: one tile per scan,
// the service's before-and-after comparison, and the way to add a scan.
#include "lib/core/diagnosis/job_scans.h"
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class JobScansCard : public tk::StatefulWidget {
public:
    struct Args {
        qint64 job = 0;
        tk::Key key = QStringLiteral("job-scans");
    };
    explicit JobScansCard(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The comparison of a job's scans as the service made it.
class ScanCompareView : public tk::StatelessWidget {
public:
    explicit ScanCompareView(ScanCompare compare, tk::Key key = QStringLiteral("js-compare"))
        : tk::StatelessWidget(std::move(key)), compare(std::move(compare)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    ScanCompare compare;
};

}  // namespace mer
