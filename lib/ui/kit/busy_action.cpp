#include "lib/ui/kit/busy_action.h"

#include "lib/core/service/api_errors.h"

namespace mer {

rt::Task<void> busyAction(tk::StateBase* state, bool* busy, std::exception_ptr* error, std::function<rt::Task<void>()> action) {
    if (*busy) co_return;
    const rt::LiveToken alive = state->token();
    state->setState([&] {
        *busy = true;
        *error = nullptr;
    });
    std::exception_ptr escaped;
    try {
        auto work = action();
        co_await std::move(work);
    } catch (const ApiException&) {
        if (alive && state->mounted()) *error = std::current_exception();
    } catch (const NetworkException&) {
        if (alive && state->mounted()) *error = std::current_exception();
    } catch (...) {
        escaped = std::current_exception();
    }
    if (alive && state->mounted()) state->setState([&] { *busy = false; });
    if (escaped) std::rethrow_exception(escaped);
}

}  // namespace mer
