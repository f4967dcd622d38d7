/*
 * Runs one coroutine at a time under a busy flag the caller owns, and sorts its exceptions into
 * those kept for display and those rethrown.
 */
#include "lib/ui/kit/busy_action.h"

#include "lib/core/service/api_errors.h"

namespace mer {

rt::Task<void> busyAction(tk::StateBase* state, bool* busy, std::exception_ptr* error, std::function<rt::Task<void>()> action) {
    if (*busy) co_return;
    co_await rt::ownedBy(state->token());
    state->setState([&] {
        *busy = true;
        *error = nullptr;
    });
    // Held until the flag is cleared below: rethrowing sooner would leave `busy` set and turn
    // later calls away.
    std::exception_ptr escaped;
    try {
        co_await action();
    } catch (const ApiException&) {
        *error = std::current_exception();
    } catch (const NetworkException&) {
        *error = std::current_exception();
    } catch (...) {
        escaped = std::current_exception();
    }
    state->setState([&] { *busy = false; });
    if (escaped) std::rethrow_exception(escaped);
}

}  // namespace mer
