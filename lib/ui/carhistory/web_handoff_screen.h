#pragma once
// Opens the web portal on another device, signed in to this account: a
// one-time, short-lived sign-in link shown only as a QR code with its expiry.
// The link is a secret: never shown as text, never logged, never stored.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class WebHandoffScreen : public tk::StatefulWidget {
public:
    explicit WebHandoffScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
