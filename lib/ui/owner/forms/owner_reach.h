#pragma once
// How the owner's forms and side screens reach the owner features (service
// records, expenses, papers, reminders): through the controller's features,
// which start-up wires; none before that. And the days their pickers use.
#include "lib/controller/facades/owner_log_ops.h"
#include "runtime/time.h"
#include "toolkit/framework.h"

#include <QDate>

namespace mer {

class OwnerLogOps;

// The owner features of the controller above the context; null when no
// controller or no features are there.
OwnerLogOps* ownerFeaturesOf(tk::BuildContext& context);

// A calendar day as the date pickers take it, and back.
inline QDate pickerDate(rt::LocalDate d) { return QDate(d.year, d.month, d.day); }
inline rt::LocalDate pickedDay(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace mer
