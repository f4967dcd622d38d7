#pragma once
// How the owner's forms and side screens reach the owner features (service
// records, expenses, papers, reminders): through the controller's features,
// which start-up wires; none before that.
#include "toolkit/framework.h"

namespace mer {

class OwnerFeatures;

// The owner features of the controller above the context; null when no
// controller or no features are there.
OwnerFeatures* ownerFeaturesOf(tk::BuildContext& context);

}  // namespace mer
