#pragma once
// The workshop's own data (name, address, dollar rate, warranty, bill
// footer, sharing switches, logo) and its staff logins. Settings and staff
// writes are sent at once, never queued: offline they fail, the screen says
// so and keeps what was typed.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class ShopSettingsScreen : public tk::StatefulWidget {
public:
    explicit ShopSettingsScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
