#pragma once
// The wiring screen's two sheets: the legend of the car map, and the parts
// and computers near a spot of the map tapped where several sit (a tap on
// one closes the sheet with it).
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/wiring/wiring_rows.h"
#include "toolkit/tk.h"

#include <vector>

namespace mer {

tk::WidgetPtr wiringLegend(tk::BuildContext& c, const wiring::WiringBook& book, const wiring::WiringMap& map);

// The modules of `map` placed in `zone`.
std::vector<const wiring::WiringModule*> wiringModulesIn(const wiring::WiringMap& map, const QString& zone);
tk::WidgetPtr wiringNearSheet(tk::BuildContext& c, const WiringRows& rows, const wiring::WiringBook& book, const wiring::WiringMap& map,
                              const QStringList& parts, const QString& zone, const std::vector<const wiring::WiringModule*>& modules);

}  // namespace mer
