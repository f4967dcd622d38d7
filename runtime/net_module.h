#pragma once
// The entry points of the network module (runtime/net.h loads them).
#include "runtime/clock.h"

namespace rt {
class HttpClient;
class TcpConnection;
}  // namespace rt

extern "C" rt::HttpClient* mer_net_http_client(rt::Clock& clock);
extern "C" rt::TcpConnection* mer_net_tcp_connection();
