#pragma once
// The order of the owner home's four theme-ordered cards.
#include <QStringList>

namespace mer {

// The cards "reading", "alerts", "maintenance" and "reminder" in the theme's
// order: the ids of `themeOrder` that name one of them (each at its first
// place), then the ones it leaves out in that default order.
QStringList homeCardOrder(const QStringList& themeOrder);

}  // namespace mer
