#pragma once
// The workshop desk's offline layer as its callers see it: the calls of the
// chosen workshop's desk (paths under "/shop"), which it answers from the
// network or its cache and whose writes it queues. A caller of a desk path
// hands its call to the desk itself (deskSend); the service client below
// knows nothing of the desk.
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

// A desk call as its caller makes it: for a write its kind (one of the desk's
// kinds of write that may wait for the connection,
// lib/core/desk/offline/desk_kinds.h; empty for a write that must reach the
// server now), then its method, path and body.
struct DeskCall {
    QString kind;
    QByteArray method;
    QString path;
    std::optional<rt::Json> body;
};

// A desk read's answer as its caller takes it: the document, or the text
// of a long answer as it came from the service (UTF-8 JSON whose root is an
// object, read and found sound already, with no waiting write on it), for a
// caller with a reader of its own to read into its records.
struct DeskAnswer {
    rt::Json json;    // when `text` is empty
    QByteArray text;
    int status = 200;  // the status it came with
};

class DeskEntry {
public:
    virtual ~DeskEntry() = default;

    // True while a workshop is chosen: only then does the desk answer.
    virtual bool on() const = 0;
    // Answered from the network, else from the desk cache with the queued
    // writes applied on top. Raises ApiException and NetworkException as the
    // network gives them, and DeskNeedsNet when an answer needs the network
    // and none is cached. A read served from the offline cache or search
    // records its time in the run's marker.
    virtual rt::Task<rt::Json> read(RunContext run, QString path, std::optional<ApiQuery> query) = 0;
    // The same read, a long answer of the network given as its text; by
    // default the document read() gives.
    virtual rt::Task<DeskAnswer> readAnswer(RunContext run, QString path, std::optional<ApiQuery> query);
    // A write of a kind is queued and answered locally while it cannot be
    // sent; one without a kind must reach the server now. A write whose
    // caller has gone keeps a later refusal for the user.
    virtual rt::Task<rt::Json> write(RunContext run, DeskCall write) = 0;
    // The server id of a record made while offline once its write is sent;
    // any other id as it is.
    virtual qint64 mapId(qint64 id) const { return id; }
};

// A desk that is never on: every call goes straight to the service (a caller
// with no workshop desk, and tests of the service alone).
DeskEntry& noDesk();

// A call of a desk path: handed to the desk while it is on (a "GET" read,
// any other method a write; the query is not passed on for writes), else sent
// straight to the service.
rt::Task<rt::Json> deskSend(ApiClient& api, DeskEntry& desk, RunContext run, DeskCall call,
                            std::optional<ApiQuery> query = std::nullopt);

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
