#pragma once
// A workshop's invite, opened from its link: which workshop, under what name
// it knows the owner and which cars it holds, what it may see or hear, and
// tying the owner's account to it.
#include "toolkit/tk.h"

#include <QString>

namespace mer {

struct ShopInviteScreenArgs {
    QString code;
};
class ShopInviteScreen : public tk::StatefulWidget {
public:
    explicit ShopInviteScreen(ShopInviteScreenArgs a, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ShopInviteScreenArgs args;
};

}  // namespace mer
