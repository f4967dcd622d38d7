#include "lib/ui/owner/forms/owner_reach.h"

#include "lib/controller/feature_wiring.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/ui/app/app_scope.h"

namespace mer {

OwnerFeatures* ownerFeaturesOf(tk::BuildContext& context) {
    AppBasics* app = AppScope::maybeRead<AppBasics>(context);
    AppFeatures* features = app ? app->features() : nullptr;
    return features ? &features->owner() : nullptr;
}

}  // namespace mer
