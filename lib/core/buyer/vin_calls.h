#pragma once
// Asking the service what a VIN says.
#include "lib/core/buyer/vin_read.h"
#include "lib/core/service/api_client.h"
#include "runtime/task.h"

#include <QString>

namespace mer {

// Signed, through ApiClient::call with its default time limit. Cheap to copy;
// the ApiClient must outlive the tasks.
class VinReadCalls {
public:
    explicit VinReadCalls(ApiClient& api) : api_(&api) {}
    // POST /vin/read {"vin": vin}. The VIN is sent as given: callers clean it
    // and check it with vinProblem first. Failures of the client pass on.
    rt::Task<VinRead> readVin(QString vin) const;

private:
    ApiClient* api_;
};

}  // namespace mer
