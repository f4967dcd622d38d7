#pragma once
// The OBD socket of the wiring screen: its sixteen pins drawn as they sit,
// the ones the standard names in colour, and what to check on the pin
// chosen (pin 16, the battery feed, at first).
#include "lib/core/wiring/wiring_book.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

struct WiringPinsArgs {
    std::shared_ptr<const wiring::WiringBook> book;
    std::optional<QString> symptom;  // the name of the "obd_no_talk" symptom
    tk::VoidCallback onFault;
    tk::Key key;
};

class WiringObdPins : public tk::StatefulWidget {
public:
    explicit WiringObdPins(WiringPinsArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    WiringPinsArgs args;
};

}  // namespace mer
