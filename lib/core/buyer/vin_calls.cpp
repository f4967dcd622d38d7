/*
 * Posts one VIN as JSON, waits for the reply and lets VinRead::of pick out its fields.
 */
#include "lib/core/buyer/vin_calls.h"

namespace mer {

rt::Task<VinRead> VinReadCalls::readVin(QString vin) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["vin"] = rt::fromQString(vin);
    const rt::Json reply = co_await api.call("POST", QStringLiteral("/vin/read"), std::move(body));
    co_return VinRead::of(reply);
}

}  // namespace mer
