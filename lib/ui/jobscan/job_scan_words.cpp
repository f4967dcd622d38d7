/*
 * Turns the string keys of a scan into localized words by exact, case-sensitive comparison. The
 * lookups for source, moment and module end in a default text, so an unknown key still shows
 * something. Those for status and state give nullopt for a missing or unknown key, which leaves it
 * to the caller to drop the label.
 */
#include "lib/ui/jobscan/job_scan_words.h"

namespace mer {

QString jsSourceText(const AppLocalizations& l, const QString& source) {
    if (source == u"phone_adapter") return l.jsSrcAdapter();
    if (source == u"typed") return l.jsSrcTyped();
    return l.jsSrcReport();
}

QString jsMomentText(const AppLocalizations& l, const QString& moment) {
    if (moment == u"after") return l.lvMomentAfter();
    if (moment == u"delivery") return l.jsMomentDelivery();
    return l.jsMomentReceived();
}

std::optional<QString> jsStatusText(const AppLocalizations& l, const std::optional<QString>& status) {
    if (!status) return std::nullopt;
    if (*status == u"current") return l.jsStCurrent();
    if (*status == u"pending") return l.jsStPending();
    if (*status == u"history") return l.jsStHistory();
    if (*status == u"permanent") return l.obdStatusPermanent();
    if (*status == u"intermittent") return l.jsStIntermittent();
    return std::nullopt;
}

// Any key besides these two, an empty one included, falls through to the jsSystemNone text.
QString jsModuleName(const AppLocalizations& l, const QString& key) {
    if (key == u"security") return l.jsSecurity();
    if (key == u"typed") return l.jsSystemTyped();
    return l.jsSystemNone();
}

std::optional<QString> jsStateText(const AppLocalizations& l, const std::optional<QString>& state) {
    if (!state) return std::nullopt;
    if (*state == u"ok") return l.jsStateOk();
    if (*state == u"no_answer") return l.jsStateNoAnswer();
    if (*state == u"not_scanned") return l.jsStateNotScanned();
    return std::nullopt;
}

}  // namespace mer
