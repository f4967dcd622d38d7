#include "lib/ui/desk/money/desk_money_calls.h"

#include "lib/controller/facades/app_facade.h"
#include "lib/ui/app/app_scope.h"

namespace mer {

Office officeOf(tk::BuildContext& context) {
    AppBasics& app = AppScope::read<AppFacade>(context);
    return Office(app.api(), app.authedRun());
}

Stock stockOf(tk::BuildContext& context) {
    AppBasics& app = AppScope::read<AppFacade>(context);
    return Stock(app.api(), app.authedRun());
}

}  // namespace mer
