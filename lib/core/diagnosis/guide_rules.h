#pragma once
// Small rules that turn the diagnosis guide and a scan's findings into advice
// about one code or one scan: may the car be driven, what a freeze frame
// suggests, code patterns and base codes, and where to search for a video.
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/obd/basic/obd_scan.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace mer {

enum class DriveVerdict { ok, soon, stop };
QString name(DriveVerdict verdict);      // "ok"
QString toString(DriveVerdict verdict);  // "DriveVerdict.ok"

// "stop" for a grave urgency; "soon" for a confirmed code, the lamp or
// "check_soon"; else "ok".
DriveVerdict driveVerdict(bool confirmed, bool lampOn, const QStringList& urgencies);
// "stop_safely" and "urgent".
bool graveUrgency(const QString& urgency);
bool graveUrgency(const std::optional<QString>& urgency);
// Upper case, letters and digits only, at most five characters ("p0420-1f" -> "P0420").
QString baseCode(const QString& code);
// Same length, and each pattern character a lower-case "x" or the code's character.
bool codeFits(const QString& pattern, const QString& code);
// "engine_off", or up to three of "air_leak", "fuel_delivery", "cold_misfire", "load_misfire".
QStringList freezeRemarkKeys(const obd::ObdFreezeFrame& frame);
// The video site's search for the code, the make, the model and the language's repair word.
QUrl videoSearchUri(const QString& code, const QString& lang, const std::optional<QString>& make = std::nullopt,
                    const std::optional<QString>& model = std::nullopt, const VideoSite& site = videoSite());

}  // namespace mer
