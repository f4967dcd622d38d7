#pragma once
// The one way the car-history pages reach the service: the service client
// with the signed-in call wrapper of the controller in scope.
#include "lib/core/carlog/car_history.h"
#include "toolkit/framework.h"

#include <QString>
#include <optional>

namespace mer {

class AppLocalizations;

// "Light damage", "Medium damage" or "Heavy damage"; empty for none or any other word.
QString accidentDamageLabel(const AppLocalizations& l, const std::optional<QString>& damage);

CarHistoryApi carHistoryApi(tk::BuildContext& context);

}  // namespace mer
