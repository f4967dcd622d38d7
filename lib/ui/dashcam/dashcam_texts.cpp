/*
 * Maps dashcam state to localized strings, holding nothing between calls. A round's outcome
 * arrives as short words in DcRun, and the camera and Drive lines test them in a fixed order, so
 * the first match wins. Numbers are isolated left to right before they enter a sentence.
 */
#include "lib/ui/dashcam/dashcam_texts.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/format.h"

#include <cmath>

namespace mer {

// A positive size never shows as 0: 1 byte is raised to 0.1 MB, while zero and negative sizes give
// 0. At 1000 MiB the unit changes, so 1000 / 1024 = 0.98 shows as 1.0 GB.
QString dcSizeText(const AppLocalizations& l, qint64 bytes) {
    const double m = bytes > 0 ? std::max(0.1, double(bytes) / 1048576.0) : 0.0;
    if (m >= 1000) return l.dcGb(ltrIsolate(QString::number(m / 1024.0, 'f', 1)));
    if (m >= 10 || m == 0) return l.dcMb(ltrIsolate(QString::number(qint64(std::llround(m)))));
    return l.dcMb(ltrIsolate(QString::number(m, 'f', 1)));
}

QString dcTrustText(const AppLocalizations& l, DcTrust trust) {
    switch (trust) {
        case DcTrust::documented: return l.dcTrustDocumented();
        case DcTrust::community: return l.dcTrustCommunity();
        case DcTrust::thin: return l.dcTrustThin();
    }
    return l.dcTrustThin();
}

QString dcPhaseText(const AppLocalizations& l, DcPhase phase) {
    switch (phase) {
        case DcPhase::idle: return QString();
        case DcPhase::asking: return l.dcPhaseAsking();
        case DcPhase::listing: return l.dcPhaseListing();
        case DcPhase::copying: return l.dcPhaseCopying();
        case DcPhase::uploading: return l.dcPhaseUploading();
        case DcPhase::tidying: return l.dcPhaseTidying();
        case DcPhase::fetching: return l.dcPhaseFetching();
    }
    return QString();
}

QString dcCamText(const AppLocalizations& l, const DashCfg& cfg, const std::optional<DcRun>& last) {
    if (!cfg.driver) return l.dcCamSetup();
    // Without a last round cam is empty and matches no word, so last->pulled below is read only
    // when a round exists.
    const QString cam = last ? last->cam : QString();
    if (cam == u"ok") return l.dcCopied(ltrIsolate(QString::number(last->pulled)));
    if (cam == u"none") return l.dcCamNone();
    if (cam == u"error") return l.dcCamError();
    if (cam == u"pause") return l.dcCamPause();
    if (cam == u"cap") return l.dcCamCap();
    if (cam == u"left") return l.dcCamLeft();
    if (cam == u"disk") return l.dcCamDisk();
    return l.dcCamReady();
}

std::optional<QString> dcDriveText(const AppLocalizations& l, const DcDriveFacts& f) {
    if (!f.configured) return l.dcGoogleUnsetShort();
    if (!f.linked) return l.dcDriveUnlinked();
    const QString drive = f.last ? f.last->drive : QString();
    if (drive == u"net") return l.dcDriveNet();
    if (drive == u"error" || drive == u"unlinked") return l.dcDriveError();
    if (drive == u"full") return l.dcDriveFull();
    if (drive == u"limit") return l.dcDriveLimit();
    // Saying all is saved needs an empty queue and some proof, an upload or a listed file; "ok"
    // with 3 clips waiting goes on to the waiting line.
    if (drive == u"ok" && f.waiting == 0) {
        if ((f.last && f.last->uploaded > 0) || f.driveListed) return l.dcAllSaved();
        return std::nullopt;
    }
    if (f.waiting > 0) return f.autoUpload ? l.dcWaitsAuto() : l.dcWaitsManual();
    return std::nullopt;
}

}  // namespace mer
