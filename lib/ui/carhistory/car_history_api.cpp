#include "lib/ui/carhistory/car_history_api.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/ui/app/app_scope.h"

namespace mer {

CarHistoryApi carHistoryApi(tk::BuildContext& context) {
    GarageFacade& app = AppScope::read<GarageFacade>(context);
    return CarHistoryApi(app.api(), app.authedRun());
}

}  // namespace mer
