#pragma once
// The workshop app's own reads through the scope's controller: the home
// figures, the customers' claims on cards and the repair cases sent to the
// workshop. Each gives the controller's task for the call.
#include "lib/core/workshop/shop_links.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "toolkit/framework.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

rt::Task<PlaceHome> placeHomeOf(tk::BuildContext& context);
rt::Task<std::vector<PlaceAsk>> placeAsksOf(tk::BuildContext& context);
// Answers one claim; gives the claims still open.
rt::Task<std::vector<PlaceAsk>> answerAskOf(tk::BuildContext& context, qint64 askId, bool yes);
// The cases of the workshop side; open ones unless `all`.
rt::Task<std::vector<ShopCase>> placeCasesOf(tk::BuildContext& context, bool all);

// The workshop's customers matching `q` (sent also when empty), one customer,
// adding one (never queued: it needs the network) and the repairs of every
// workshop that shares found by `q` (none when the service did not take `q`
// as something it searches others' history by).
rt::Task<std::vector<PlacePerson>> placePeopleOf(tk::BuildContext& context, QString q);
rt::Task<PlacePerson> placePersonOf(tk::BuildContext& context, qint64 id);
rt::Task<PlacePerson> addPlacePersonOf(tk::BuildContext& context, rt::Json body);
rt::Task<std::optional<std::vector<PastRepair>>> pastRepairsOf(tk::BuildContext& context, QString q);

// Applies for a workshop or parts shop on the account ("/me/place"), then
// reads the user again.
rt::Task<void> askForPlaceOf(tk::BuildContext& context, QString name, QString type, std::optional<QString> city, std::optional<QString> phone);
// Reads the signed-in user again; the service's failures are ignored.
rt::Task<void> refreshUserOf(tk::BuildContext& context);

}  // namespace mer
