#pragma once
// The one way the car-history pages reach the service: the service client
// with the signed-in call wrapper of the controller in scope.
#include "lib/core/carlog/car_history.h"
#include "toolkit/framework.h"

namespace mer {

CarHistoryApi carHistoryApi(tk::BuildContext& context);

}  // namespace mer
