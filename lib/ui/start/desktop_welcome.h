#pragma once
// The second page of the first start: on the desktop the application is
// offered first as the workshop's desk. A workshop signs in, a workshop or
// parts shop applies for registration, or a car owner goes on to the tour.
#include "toolkit/tk.h"

namespace mer {

struct DesktopWelcomeArgs {
    tk::VoidCallback onOwner;  // "I own a car"
    tk::Key key;
};

class DesktopWelcome : public tk::StatefulWidget {
public:
    explicit DesktopWelcome(DesktopWelcomeArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DesktopWelcomeArgs args;
};

}  // namespace mer
