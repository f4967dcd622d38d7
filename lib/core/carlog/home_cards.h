#pragma once
// The order of the owner home's four theme-ordered cards.
#include "lib/core/records/passport.h"

#include <QStringList>
#include <optional>

namespace mer {

// The cards "reading", "alerts", "maintenance" and "reminder" in the theme's
// order: the ids of `themeOrder` that name one of them (each at its first
// place), then the ones it leaves out in that default order.
QStringList homeCardOrder(const QStringList& themeOrder);

// A short number: "12.5K", "3M", "250K"; below a thousand the whole number,
// or one decimal. The caller isolates it left to right when it has a suffix.
QString compactNumberText(double value);
bool compactNumberHasSuffix(double value);

// How much of a service interval is still ahead, 0 to 1: by km when the due
// km, the km left and the last service km are known, else by days; none
// when neither can be worked out.
std::optional<double> serviceLeft(const Reminder& reminder);

}  // namespace mer
