#include "lib/ui/obd/obd_failure_text.h"

#include "lib/ui/kit/format.h"

namespace mer {

// The code decides first; a code not named here (a Bluetooth link that could
// not start, or anything unknown) is worded by its detail. The text of a
// connect error carried in the detail is never shown.
QString obdFailureText(const AppLocalizations& l, const obd::ObdException& error) {
    const QString& code = error.code();
    if (code == u"no_vehicle") return l.obdErrNoVehicle();
    if (code == u"not_adapter") return l.obdErrNotAdapter();
    if (code == u"timeout") return l.obdErrTimeout();
    if (code == u"refused") return l.obdErrRefused();
    if (code == u"stopped") return l.obdErrStopped();
    if (code == u"link_lost") return l.obdErrLost();
    if (code == u"moving") return l.merMoving();
    if (code == u"adapter_error") {
        const QString detail = error.detail().value_or(QStringLiteral("?"));
        return l.obdErrAdapter(ltrIsolate(detail));
    }
    const QString detail = error.detail().value_or(QString());
    if (detail == u"off") return l.obdBtOff();
    if (detail == u"permission") return l.obdBtDenied();
    if (detail == u"none") return l.obdBleNoRadio();
    return l.obdErrConnect();
}

}  // namespace mer
