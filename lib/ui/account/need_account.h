#pragma once
// The guard every feature that needs a real account calls first: true at once
// for a signed-in user who is not a guest; otherwise the account page is
// shown, and the answer is whether such a user is signed in once it closed.
#include "runtime/task.h"
#include "toolkit/tk.h"

namespace mer {

struct NeedAccountOptions {
    // The account page opens on registration (true) or on sign-in (false).
    bool registerMode = true;
    // Asked for the workshop's side: the page says what the account is for
    // there, not what it does for a car owner.
    bool forShop = false;
};

rt::Task<bool> needAccount(tk::ContextRef context, NeedAccountOptions options = {});

}  // namespace mer
