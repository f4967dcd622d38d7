#pragma once
// The one page on which a guest signs in to an existing account or creates a
// new one. It closes with true after a successful sign-in, registration or
// password reset; the back action leaves it without a result.
#include "toolkit/tk.h"

namespace mer {

struct AccountScreenArgs {
    // Opens on creating an account (true) or on signing in (false).
    bool registerMode = true;
    // Opened from the workshop's side: the line under the title speaks of
    // the workshop's desk instead of the owner's car.
    bool forShop = false;
    tk::Key key;
};

class AccountScreen : public tk::StatefulWidget {
public:
    explicit AccountScreen(AccountScreenArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    AccountScreenArgs args;
};

}  // namespace mer
