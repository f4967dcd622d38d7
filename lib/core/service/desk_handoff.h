#pragma once
// What the service client hands to the workshop desk's offline layer: the
// requests of the chosen workshop's desk (paths under "/shop"), which the desk
// answers from the network or its cache and whose writes it queues.
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/run_context.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace mer {

class DeskHandoff {
public:
    virtual ~DeskHandoff() = default;

    // True when a workshop is chosen and isDeskPath(path).
    virtual bool takes(const QString& path) const = 0;
    // A "GET" is answered from the network, else from the desk cache with the
    // queued writes applied on top; any other method is queued as a write
    // (the query is not passed on for writes). Raises ApiException and
    // NetworkException as the network gives them, and DeskNeedsNet when an
    // answer needs the network and none is cached.
    virtual rt::Task<rt::Json> call(QByteArray method, QString path, std::optional<rt::Json> body,
                                    std::optional<ApiQuery> query) = 0;
    // As call(), within one run of a screen's load: a read served from the
    // offline cache or search records its time in the run's marker, and a
    // write whose caller has gone keeps a later refusal for the user.
    virtual rt::Task<rt::Json> callIn(RunContext run, QByteArray method, QString path, std::optional<rt::Json> body,
                                      std::optional<ApiQuery> query) {
        (void)run;
        return call(std::move(method), std::move(path), std::move(body), std::move(query));
    }
};

// "/shop" itself or a path below it ("/shop/jobs"); not "/shopping".
inline bool isDeskPath(QStringView path) {
    return path == u"/shop" || path.startsWith(u"/shop/");
}

// The code of DeskNeedsNet (domain "network").
inline constexpr QStringView kDeskNeedsNetCode = u"desk_needs_net";
// Raised by the desk layer when a request cannot be answered without the network.
class DeskNeedsNet : public NetworkException {
public:
    DeskNeedsNet() : NetworkException(kDeskNeedsNetCode.toString()) {}
};

// Raised by the desk layer for a write that is saved and will be sent once the
// connection is back, when no answer can be shown for it meanwhile. It is a
// NetworkException with the reason "offline", so handlers of network failures
// still catch it; screens tell "saved, will be sent" from "not saved" by this
// type (or saved()).
class DeskQueued : public NetworkException {
public:
    DeskQueued() : NetworkException(QStringLiteral("offline")) {}
    bool saved() const { return true; }
};

}  // namespace mer
