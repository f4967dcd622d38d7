#pragma once
// Erasing the account for good: what goes and what stays, a copy of the data
// first, the password and two confirmations.
#include "toolkit/tk.h"

namespace mer {

class DeleteAccountScreen : public tk::StatefulWidget {
public:
    explicit DeleteAccountScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
