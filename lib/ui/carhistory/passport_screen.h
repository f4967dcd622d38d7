#pragma once
// The car passport: the owner picks the report's language, the records and
// what goes in, opens the PDF the service makes, and hands it out as
// time-limited share links (listed with their state, revoked one by one).
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class PassportScreen : public tk::StatefulWidget {
public:
    explicit PassportScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
