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
// None for a value that is no number or too large to write so (1e300).
std::optional<QString> compactNumberText(double value);
bool compactNumberHasSuffix(double value);

// The kilometres on a tyre set: the odometer less the kilometres at which it
// was fitted, when both are known and that is not below zero (nor too far
// apart to count); none otherwise.
std::optional<qint64> kmOnTyres(std::optional<qint64> odometerKm, std::optional<qint64> fittedKm);

// How much of a service interval is still ahead, 0 to 1: by km when the due
// km, the km left and the last service km are known, else by days; none
// when neither can be worked out.
std::optional<double> serviceLeft(const Reminder& reminder);

}  // namespace mer
