#pragma once
// What the owner's workshop pages share: the card of a car that is at a
// workshop now, the order and groups of billed repairs, the fault codes a
// question to a workshop carries and how they travel to the ask page.
#include "lib/core/workshop/shop_links.h"
#include "lib/l10n/app_localizations.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mer {

// "waiting", "inspecting", "approval", "working" or "ready": still at the workshop.
bool repairAtShop(const QString& status);

struct RepairGroup {
    QString title;  // the car (or "—") and its plate, each isolated, joined by " · "
    std::vector<ShopRepair> repairs;
};
// The repairs still at a workshop first, then the others (each in the given
// order), grouped by car in the order of each group's first repair.
std::vector<RepairGroup> repairGroups(const std::vector<ShopRepair>& repairs);
// The total with commas and at most two decimals, a space and the currency,
// kept left to right; empty without a total.
QString repairTotal(const ShopRepair& repair);

// The codes of a fault that a workshop can be asked about: those written
// as a whole code ("P0420"), in their order.
QStringList askableCodes(const QStringList& codes);
// The question written for the owner about `codes`.
QString askAboutCodes(const AppLocalizations& l, const QStringList& codes);

// One repair of the owner's car that is at a workshop now ("in-shop-" and the bill).
struct CarInShopTileArgs {
    ShopRepair repair;
    tk::Key key;
};
class CarInShopTile : public tk::StatelessWidget {
public:
    explicit CarInShopTile(CarInShopTileArgs a);
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CarInShopTileArgs args;
};

}  // namespace mer

namespace mer {
// The chevron at the end of a card, turned with the text direction.
tk::IconData linkChevron();
// Whether a user who is not a guest is signed in.
bool signedInOwner(tk::BuildContext& context);
}  // namespace mer
