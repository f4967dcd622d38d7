/*
 * Finds the services for a context and fills each gap with a standard form: of() picks the set,
 * and the two functions below use its members or fall back to the facades.
 */
#include "lib/ui/shell/shell_services.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/ui/app/app_scope.h"

namespace mer {

// A scope holding a null pointer counts as no scope. The fallback is one static object, so the
// returned reference stays valid.
const ShellServices& ShellScope::of(tk::BuildContext& context) {
    if (const auto* s = context.read<ShellScope>(); s && s->data) return *s->data;
    static const ShellServices standard;
    return standard;
}

AppControl shellControl(tk::BuildContext& context) {
    const ShellServices& s = ShellScope::of(context);
    if (s.control) return s.control(AppScope::read<GarageFacade>(context));
    return AppScope::read<GarageFacade>(context).control().value_or(AppControl{});
}

std::shared_ptr<NoticeScheduler> shellScheduler(tk::BuildContext& context) {
    const ShellServices& s = ShellScope::of(context);
    if (s.scheduler) return s.scheduler;
    // This aliasing form owns nothing: the pointer is non-null, but dropping it never deletes the
    // scheduler, which must be kept alive by the facade's side.
    return std::shared_ptr<NoticeScheduler>(std::shared_ptr<void>(), &AppScope::read<HomeFacade>(context).notices());
}

}  // namespace mer
