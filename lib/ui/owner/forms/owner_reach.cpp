/*
 * Finds the owner features through the log facade above a context; without such a facade the
 * answer is null.
 */
#include "lib/ui/owner/forms/owner_reach.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/ui/app/app_scope.h"

namespace mer {

OwnerLogOps* ownerFeaturesOf(tk::BuildContext& context) {
    LogFacade* app = AppScope::maybeRead<LogFacade>(context);
    return app ? &app->ownerLog() : nullptr;
}

}  // namespace mer
