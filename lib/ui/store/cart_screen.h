#pragma once
// The cart: one card per line with its quantity, the goods total, what is
// left for free delivery, the smallest order and the way to the checkout.
#include "toolkit/tk.h"

namespace mer {

class CartScreen : public tk::StatelessWidget {
public:
    explicit CartScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
