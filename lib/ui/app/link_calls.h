#pragma once
// The owner's side of the workshop links through the scope's controller: the
// kept links and repairs in progress, the calls that change them, cases sent
// to a workshop and a workshop's invite. Each call gives the controller's task.
#include "lib/core/workshop/shop_links.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "toolkit/framework.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace mer {

// The repairs still at a workshop as the controller keeps them; `listen`
// rebuilds the caller when the controller notifies.
const std::vector<ShopRepair>& activeRepairsOf(tk::BuildContext& context, bool listen = true);

rt::Task<MyShops> loadMyShopsOf(tk::BuildContext& context);
// Every repair the linked workshops billed (the controller keeps the running ones).
rt::Task<std::vector<ShopRepair>> shopRepairsOf(tk::BuildContext& context);
// The owner's cases with workshops.
rt::Task<std::vector<ShopCase>> ownerCasesOf(tk::BuildContext& context);
// Saves the owner's profile at workshops; the answer is kept as the new links.
rt::Task<MyShops> saveShopProfileOf(tk::BuildContext& context, rt::Json body);
rt::Task<void> changeShopOf(tk::BuildContext& context, qint64 linkId, std::optional<bool> faults, std::optional<bool> records);
// The number of repairs that went into the car's log.
rt::Task<qint64> matchShopCarOf(tk::BuildContext& context, qint64 linkId, qint64 carId, std::optional<QString> vehicleId);
rt::Task<void> leaveShopOf(tk::BuildContext& context, qint64 linkId);
rt::Task<ShopCase> askShopOf(tk::BuildContext& context, qint64 linkId, QString text, QStringList codes, std::optional<QString> vehicleId);

// A workshop's invite as the service shows it before it is accepted.
struct ShopInviteCard {
    QString card;
    QStringList cars;
    Garage shop;
};
rt::Task<ShopInviteCard> loadShopInviteOf(tk::BuildContext& context, QString code);
rt::Task<void> acceptShopInviteOf(tk::BuildContext& context, QString code, bool faults, bool records);

// For a link of the program's own (isRoutedLink) typed or pasted where a
// code is asked for: what follows it as a tapped link is followed (a
// workshop's invite opens the invite's page), to be called once the page it
// was typed on is closed. Empty for any other text.
std::function<void()> typedLinkOf(tk::BuildContext& context, const QString& text);

}  // namespace mer
