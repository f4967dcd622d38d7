#pragma once
// The fault outlook of any catalog model.
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class AnyCarFaultsScreen : public tk::StatefulWidget {
public:
    explicit AnyCarFaultsScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
