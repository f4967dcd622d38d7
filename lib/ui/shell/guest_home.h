#pragma once
// What the home tab shows to a user without an account: a sample car and a
// sample panel with made-up figures, the ways to create an account or sign
// in, the tools that work without one, and the features that need one.
#include "toolkit/tk.h"

namespace mer {

class GuestHome : public tk::StatelessWidget {
public:
    explicit GuestHome(tk::Key key = "guest-home") : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
