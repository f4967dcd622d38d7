/*
 * Routes a desk call to the offline layer or straight to the service, and provides a desk that is
 * never on. The choice is made anew for each call by asking on().
 */
#include "lib/core/service/desk_entry.h"

namespace mer {

namespace desk_entry_impl {

class NoDesk final : public DeskEntry {
public:
    bool on() const override { return false; }
    // This is no coroutine, so it throws at the call itself, before there is a task to await.
    // deskSend never gets here because on() is false.
    rt::Task<rt::Json> read(RunContext, QString, std::optional<ApiQuery>) override { throw DeskNeedsNet(); }
    rt::Task<rt::Json> write(RunContext, DeskCall) override { throw DeskNeedsNet(); }
};

}  // namespace desk_entry_impl

rt::Task<DeskAnswer> DeskEntry::readAnswer(RunContext run, QString path, std::optional<ApiQuery> query) {
    auto t = read(std::move(run), std::move(path), std::move(query));
    co_return DeskAnswer{.json = co_await std::move(t)};
}

DeskEntry& noDesk() {
    // One instance, built on first use, serves every caller, so the reference stays valid until
    // program exit.
    static desk_entry_impl::NoDesk none;
    return none;
}

rt::Task<rt::Json> deskSend(ApiClient& api, DeskEntry& desk, RunContext run, DeskCall call,
                            std::optional<ApiQuery> query) {
    if (!desk.on())
        co_return co_await api.direct(std::move(call.method), std::move(call.path), std::move(call.body),
                                      std::move(query));
    if (call.method == "GET") co_return co_await desk.read(std::move(run), std::move(call.path), std::move(query));
    co_return co_await desk.write(std::move(run), std::move(call));
}

}  // namespace mer
