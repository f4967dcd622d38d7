#pragma once
// The state of the current car's online data link, as the controller reports
// it and the screens word it.
#include <QString>

namespace mer {

enum class LinkState {
    phoneOffline,   // the phone has no connection
    noProvider,     // no source, or its status is "none"
    ok,
    stale,
    deviceOffline,  // source status "offline"
    authExpired,    // source status "auth_expired"
    unknown,        // any other status
};

// "LinkState.ok", ...
inline QString toString(LinkState s) {
    switch (s) {
    case LinkState::phoneOffline: return QStringLiteral("LinkState.phoneOffline");
    case LinkState::noProvider: return QStringLiteral("LinkState.noProvider");
    case LinkState::ok: return QStringLiteral("LinkState.ok");
    case LinkState::stale: return QStringLiteral("LinkState.stale");
    case LinkState::deviceOffline: return QStringLiteral("LinkState.deviceOffline");
    case LinkState::authExpired: return QStringLiteral("LinkState.authExpired");
    case LinkState::unknown: break;
    }
    return QStringLiteral("LinkState.unknown");
}

}  // namespace mer
