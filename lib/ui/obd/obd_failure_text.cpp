#include "lib/ui/obd/obd_failure_text.h"

namespace mer {

QString obdFailureText(const AppLocalizations&, const obd::ObdException& error) { return error.toString(); }

}  // namespace mer
