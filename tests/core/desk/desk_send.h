#pragma once
// A desk call as a typed client hands it to the desk layer, for tests and
// benchmarks that name a call by its method and path: a "GET" is a read; a
// write is of the kind whose method and form of path it has, or, of none,
// one that must reach the server now.
#include "lib/core/desk/offline/desk_kinds.h"
#include "lib/core/desk/offline/offline.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/service/run_context.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace desktest {

inline mer::DeskCall typedCall(QByteArray method, QString path, std::optional<rt::Json> body = std::nullopt) {
    mer::DeskCall call{.method = std::move(method), .path = std::move(path), .body = std::move(body)};
    for (const mer::DeskKind& k : mer::deskKinds())
        if (k.fits(QString::fromLatin1(call.method), call.path)) call.kind = k.name();
    return call;
}

inline rt::Task<rt::Json> send(mer::DeskSync& desk, mer::RunContext run, QByteArray method, QString path,
                               std::optional<rt::Json> body = std::nullopt,
                               std::optional<mer::ApiQuery> query = std::nullopt) {
    if (method == "GET") return desk.read(std::move(run), std::move(path), std::move(query));
    return desk.write(std::move(run), typedCall(std::move(method), std::move(path), std::move(body)));
}

inline rt::Task<rt::Json> send(mer::DeskSync& desk, QByteArray method, QString path,
                               std::optional<rt::Json> body = std::nullopt,
                               std::optional<mer::ApiQuery> query = std::nullopt) {
    return send(desk, mer::RunContext{}, std::move(method), std::move(path), std::move(body), std::move(query));
}

}  // namespace desktest
