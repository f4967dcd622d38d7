#pragma once
// What the service client hands to the workshop desk's offline layer: the
// requests of the chosen workshop's desk (paths under "/shop"), which the desk
// answers from the network or its cache and whose writes it queues.
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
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
};

// "/shop" itself or a path below it ("/shop/jobs"); not "/shopping".
inline bool isDeskPath(QStringView path) {
    return path == u"/shop" || path.startsWith(u"/shop/");
}

// Raised by the desk layer when a request cannot be answered without the network.
class DeskNeedsNet : public NetworkException {
public:
    DeskNeedsNet() : NetworkException(QStringLiteral("desk_needs_net")) {}
};

}  // namespace mer
