#include "lib/ui/settings/settings_pages.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/account_screen.h"
#include "lib/ui/account/delete_account_screen.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/placeholder_page.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/navigator.h"

namespace mer {

namespace {

tk::WidgetPtr standInPage(QString title) { return std::make_shared<PlaceholderPage>(PlaceholderPage::Args{.title = std::move(title)}); }

}  // namespace

tk::WidgetPtr signInPage(tk::BuildContext&) { return AccountScreen({.registerMode = false}); }
tk::WidgetPtr trainingPage(tk::BuildContext& context) { return standInPage(L10nX::l(context).trnTitle()); }
tk::WidgetPtr devicesPage(tk::BuildContext& context) { return standInPage(L10nX::l(context).devTitle()); }
tk::WidgetPtr carWaysPage(tk::BuildContext& context) { return standInPage(L10nX::l(context).waysTitle()); }
tk::WidgetPtr webHandoffPage(tk::BuildContext& context) { return standInPage(L10nX::l(context).whTitle()); }
tk::WidgetPtr myShopsPage(tk::BuildContext& context) { return standInPage(L10nX::l(context).gwTitle()); }
tk::WidgetPtr deleteAccountPage(tk::BuildContext&) { return DeleteAccountScreen(); }
tk::WidgetPtr remindersPage(tk::BuildContext& context) { return standInPage(L10nX::l(context).remTitle()); }
tk::WidgetPtr repairsPage(tk::BuildContext& context) { return standInPage(L10nX::l(context).gwRepairs()); }
tk::WidgetPtr documentsPage(tk::BuildContext& context) { return standInPage(L10nX::l(context).djPapers()); }
tk::WidgetPtr casePage(tk::BuildContext& context, qint64 caseId, bool /*workshopSide*/) {
    return standInPage(L10nX::l(context).gwCase() + u' ' + ltrIsolate(QString::number(caseId)));
}
tk::WidgetPtr placeJobPage(tk::BuildContext& context, qint64 jobId) {
    return standInPage(L10nX::l(context).doKindJob() + u' ' + ltrIsolate(QString::number(jobId)));
}
tk::WidgetPtr deskMailPage(tk::BuildContext& context) { return standInPage(L10nX::l(context).toolInbox()); }


rt::Task<void> pushPage(tk::ContextRef context, tk::WidgetPtr page) {
    if (!context) co_return;
    auto shown = tk::Navigator::push(*context, tk::pageRoute(std::move(page)));
    co_await std::move(shown);
}

void openPage(tk::BuildContext& context, tk::WidgetPtr page) {
    runWhileMounted(context.ref(), [&] { return pushPage(context.ref(), std::move(page)); });
}

}  // namespace mer
