/*
 * Fetches the car history service from the garage facade in scope, and turns stored accident
 * damage words into translated labels.
 */
#include "lib/ui/carhistory/car_history_api.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"

namespace mer {

CarHistoryApi carHistoryApi(tk::BuildContext& context) {
    GarageFacade& app = AppScope::read<GarageFacade>(context);
    return app.carHistory();
}

// An absent value and an unfamiliar word both give an empty string, so callers cannot tell them
// apart.
QString accidentDamageLabel(const AppLocalizations& l, const std::optional<QString>& damage) {
    if (!damage) return {};
    if (*damage == u"light") return l.ahDamageLight();
    if (*damage == u"medium") return l.ahDamageMedium();
    if (*damage == u"heavy") return l.ahDamageHeavy();
    return {};
}

}  // namespace mer
