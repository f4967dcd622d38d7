#pragma once
// Adds one scan to a workshop job: when it was made, then one of five ways
// (photograph a scan tool's report, pick a picture, pick a PDF or picture
// file, paste the report's text, type the codes). A report goes to the
// service, which reads it; its review follows. Typed codes are kept at once.
// Closes with true once a scan is on the job or a review has closed.
#include "lib/core/diagnosis/job_scans.h"
#include "lib/l10n/app_localizations.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

class AddJobScanScreen : public tk::StatefulWidget {
public:
    struct Args {
        qint64 job = 0;
        QString moment = QStringLiteral("received");  // the moment the service proposed
        tk::Key key;
    };
    explicit AddJobScanScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The largest report file that is sent: 8 MiB.
inline constexpr qsizetype kMaxScanFileBytes = 8 * 1024 * 1024;

// The notes on the service's reading of a report, joined by one space; none
// when there is nothing to say.
std::optional<QString> readingMessage(const AppLocalizations& l, const ScanReading& reading);


}  // namespace mer
