#include "lib/core/buyer/vin_calls.h"

namespace mer {

rt::Task<VinRead> VinReadCalls::readVin(QString vin) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["vin"] = rt::fromQString(vin);
    auto c = api.call("POST", QStringLiteral("/vin/read"), std::move(body));
    const rt::Json reply = co_await std::move(c);
    co_return VinRead::of(reply);
}

}  // namespace mer
