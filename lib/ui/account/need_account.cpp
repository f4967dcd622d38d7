#include "lib/ui/account/need_account.h"

#include "lib/ui/app/app_scope.h"

namespace mer {

rt::Task<bool> needAccount(tk::ContextRef context, NeedAccountOptions options) {
    (void)options;
    if (!context) co_return false;
    const auto& user = AppScope::read(*context).user();
    co_return user.has_value() && !user->isGuest;
}

}  // namespace mer
