#pragma once
// The item pages of the wiring screen, below their title: a part (where it
// sits, how that is known, the systems it is tested in), a computer (where
// it sits, its bus, the codes it leaves when silent), a symptom (its systems,
// one open) and a system (its test path, step by step, each ticked off as
// it is checked).
#include "lib/core/wiring/circuit_book.h"
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/wiring/book_wait.h"
#include "lib/ui/wiring/wiring_actions.h"
#include "lib/ui/wiring/wiring_picks.h"
#include "lib/ui/wiring/wiring_rows.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>
#include <vector>

namespace mer {

// The colour of a wire of `role` in the test drawings.
tk::Color wiringWireColour(const wiring::CircuitBook& circuits, const QString& role, const MerLook& look);

class WiringDetails {
public:
    WiringDetails(WiringActions& actions, const WiringRows& rows, const WiringPicks& picks, const BookWait<wiring::WiringBook>& books,
                  const BookWait<wiring::CircuitBook>& circuits)
        : actions_(actions), rows_(rows), picks_(picks), books_(books), circuits_(circuits) {}

    // `fix`: the offer to report where the part really sits, if any.
    std::vector<tk::WidgetPtr> partDetail(tk::BuildContext& ctx, const std::shared_ptr<const wiring::WiringMap>& mapPtr, const wiring::WiringPart& part,
                                          std::vector<tk::WidgetPtr> fix) const;
    // `code`: the code the computer was opened for.
    std::vector<tk::WidgetPtr> moduleDetail(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringModule& m,
                                            const std::optional<QString>& code) const;
    // `open`: the system of the symptom shown open; `p`: the symptom's pick.
    std::vector<tk::WidgetPtr> symptomDetail(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringSymptom& s, const wiring::WiringSystem* open,
                                             const WiringPick& p) const;
    std::vector<tk::WidgetPtr> systemBody(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringSystem& s, const WiringPick& p) const;

private:
    tk::WidgetPtr stepCard(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringSystem& s, int i, const WiringPick& p) const;
    tk::WidgetPtr drawingButton(tk::BuildContext& ctx, const wiring::Circuit* circuit, const QString& key = {}) const;

    WiringActions& actions_;
    const WiringRows& rows_;
    const WiringPicks& picks_;
    const BookWait<wiring::WiringBook>& books_;
    const BookWait<wiring::CircuitBook>& circuits_;
};

}  // namespace mer
