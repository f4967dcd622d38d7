/*
 * Runs every typed desk call through one coroutine: the other two functions only build a DeskCall
 * and forward it to the first deskCall, which sends it inside the sign-in runner and returns the
 * reply.
 */
#include "lib/core/desk/desk_caller.h"

#include "lib/core/desk/offline/desk_kinds.h"

#include <stdexcept>

namespace mer {

rt::Task<rt::Json> deskCall(ApiClient* api, DeskEntry* desk, AuthedRun authed, RunContext run, DeskCall call,
                            std::optional<ApiQuery> query) {
    rt::Json reply;
    // Only the reply is captured by reference; it lives in this coroutine's frame, which stays
    // alive across the co_await below.
    auto request = [api, desk, run, call, query, &reply]() -> rt::Task<void> {
        reply = co_await deskSend(*api, *desk, run, call, query);
    };
    co_await runAuthed(std::move(authed), std::move(request));
    co_return reply;
}

rt::Task<rt::Json> deskCall(ApiClient* api, DeskEntry* desk, AuthedRun authed, RunContext run, QByteArray method,
                            QString path, std::optional<rt::Json> body, std::optional<ApiQuery> query) {
    DeskCall call{.method = std::move(method), .path = std::move(path), .body = std::move(body)};
    return deskCall(api, desk, std::move(authed), std::move(run), std::move(call), std::move(query));
}

rt::Task<rt::Json> deskWrite(ApiClient* api, DeskEntry* desk, AuthedRun authed, RunContext run, QStringView kind,
                             QString path, std::optional<rt::Json> body) {
    const DeskKind* k = deskKind(kind);
    // This is no coroutine, so an unknown kind throws at the call itself, before any task exists
    // to await.
    if (!k) throw std::logic_error("no such kind of desk write");
    DeskCall call{.kind = kind.toString(), .method = k->method().toLatin1(), .path = std::move(path), .body = std::move(body)};
    return deskCall(api, desk, std::move(authed), std::move(run), std::move(call));
}

}  // namespace mer
