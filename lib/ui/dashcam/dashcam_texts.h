#pragma once
// The words of the dashcam screen: sizes, how sure a camera type is, the
// phase of a round, the camera line and the Drive line.
#include "lib/core/dashcam/dashcam_store.h"
#include "lib/core/dashcam/dc_link.h"

#include <QString>
#include <optional>

namespace mer {

class AppLocalizations;

// "0 MB", "0.1 MB", "10 MB", "1000 MB", "1.0 GB": MiB below 1000, else GiB
// with one decimal; the number isolated left to right.
QString dcSizeText(const AppLocalizations& l, qint64 bytes);
QString dcTrustText(const AppLocalizations& l, DcTrust trust);
// Empty for idle.
QString dcPhaseText(const AppLocalizations& l, DcPhase phase);
// The camera line: from the chosen type and the last round.
QString dcCamText(const AppLocalizations& l, const DashCfg& cfg, const std::optional<DcRun>& last);

struct DcDriveFacts {
    bool configured = false;
    bool linked = false;  // an e-mail is stored
    std::optional<DcRun> last;
    int waiting = 0;
    bool driveListed = false;  // the Drive list is not empty
    bool autoUpload = false;
};
// The Drive line, or none.
std::optional<QString> dcDriveText(const AppLocalizations& l, const DcDriveFacts& f);

}  // namespace mer
