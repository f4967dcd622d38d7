#include "lib/core/desk/desk_caller.h"

namespace mer {

rt::Task<rt::Json> deskCall(ApiClient* api, AuthedRun authed, RunContext run, QByteArray method, QString path,
                            std::optional<rt::Json> body, std::optional<ApiQuery> query) {
    rt::Json reply;
    auto r = runAuthed(std::move(authed), [api, run, method, path, body, query, &reply]() -> rt::Task<void> {
        auto c = api->call(run, method, path, body, query);
        reply = co_await std::move(c);
    });
    co_await std::move(r);
    co_return reply;
}

}  // namespace mer
