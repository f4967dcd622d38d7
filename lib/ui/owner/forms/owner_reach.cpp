#include "lib/ui/owner/forms/owner_reach.h"

#include "lib/core/carlog/owner/owner_features.h"
#include "lib/ui/app/app_scope.h"

namespace mer {

OwnerFeatures* ownerFeaturesOf(tk::BuildContext& context) {
    LogFacade* app = AppScope::maybeRead<LogFacade>(context);
    return app ? &app->owner() : nullptr;
}

}  // namespace mer
