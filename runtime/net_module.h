#pragma once
// The table of the network module (runtime/net.h loads it).
#include "runtime/clock.h"

namespace rt {
class HttpClient;
class TcpConnection;

struct NetModule {
    static constexpr const char* kModule = "net";
    HttpClient* (*httpClient)(Clock& clock);
    TcpConnection* (*tcpConnection)();
};
}  // namespace rt

extern "C" const rt::NetModule* mer_net_module();
