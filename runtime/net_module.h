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
    // Loads the TLS back-end and the system's TLS library. Any thread.
    void (*loadTls)();
};
}  // namespace rt

extern "C" const void* mer_net_module();
