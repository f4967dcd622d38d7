#pragma once
// Finding a car by its chassis number: a collapsed row that opens into a
// checked 17-character input, a button that asks the service to read the
// number, a shortcut to the current car's own number, the service's lines and
// a privacy note. The number is checked here before anything is sent, and
// not kept.
#include "lib/core/buyer/vin_read.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>

namespace mer {

struct VinFieldArgs {
    // Called with the service's reading when it is ok.
    std::function<void(const VinRead&)> onRead;
    tk::Key key;
};

class VinField : public tk::StatefulWidget {
public:
    explicit VinField(VinFieldArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    VinFieldArgs args;
};

// Puts the new text in capitals, keeping its selection.
tk::FormatterPtr capitalsFormatter();

}  // namespace mer
