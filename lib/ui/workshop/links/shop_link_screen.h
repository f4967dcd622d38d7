#pragma once
// One workshop the owner is tied to: how to reach it, which of the owner's
// cars each car it knows is, what it may see or hear, and untying it.
#include "toolkit/tk.h"

namespace mer {

struct ShopLinkScreenArgs {
    qint64 id = 0;  // the link
};
class ShopLinkScreen : public tk::StatefulWidget {
public:
    explicit ShopLinkScreen(ShopLinkScreenArgs a, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), args(a) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ShopLinkScreenArgs args;
};

}  // namespace mer
