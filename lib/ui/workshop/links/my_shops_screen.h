#pragma once
// The owner's workshops: the cars at a workshop now, each linked workshop,
// the way to ask one and to the billed repairs, the conversations, the phone
// number workshops find the owner by and the owner's number at workshops.
// The strip on the owner's home leads here when a workshop answered.
#include "lib/core/workshop/shop_links.h"
#include "toolkit/tk.h"

namespace mer {

class MyShopsScreen : public tk::StatefulWidget {
public:
    explicit MyShopsScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The fields sent with the phone number: what the owner's links hold, so a
// save never turns on what the owner turned off (fault news on only when
// every link has it, records only when every link shows them; with no link
// yet, fault news on and records off).
struct PhoneShares {
    bool faults = true;
    bool records = false;
};
PhoneShares phoneShares(const std::optional<MyShops>& shops);

// Up to two cars at a workshop and the news card; no room without either.
class ShopNewsStrip : public tk::StatelessWidget {
public:
    explicit ShopNewsStrip(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
