#include "lib/core/desk/desk_caller.h"

namespace mer {

rt::Task<void> deskAuthed(AuthedRun authed, std::function<rt::Task<void>()> request) {
    if (authed) {
        auto r = authed(std::move(request));
        co_await std::move(r);
    } else {
        auto r = request();
        co_await std::move(r);
    }
}

rt::Task<rt::Json> deskCall(ApiClient* api, AuthedRun authed, RunContext run, QByteArray method, QString path,
                            std::optional<rt::Json> body, std::optional<ApiQuery> query) {
    rt::Json reply;
    auto r = deskAuthed(std::move(authed), [api, run, method, path, body, query, &reply]() -> rt::Task<void> {
        auto c = api->call(run, method, path, body, query);
        reply = co_await std::move(c);
    });
    co_await std::move(r);
    co_return reply;
}

}  // namespace mer
