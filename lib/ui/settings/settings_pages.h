#pragma once
// The pages the settings screens open that other parts of the app own. Until
// a page is built, a plain page with its title stands in its place; each is
// reached through one function here, so the real page replaces it in one line.
#include "lib/ui/account/account_fields.h"  // privacyUri, supportUri
#include "lib/ui/start/desktop_welcome.h"   // registerPlacePage
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <QUrl>

namespace mer {

// The account page, opened for signing in (not registering).
tk::WidgetPtr signInPage(tk::BuildContext& context);
tk::WidgetPtr trainingPage(tk::BuildContext& context);
tk::WidgetPtr devicesPage(tk::BuildContext& context);
tk::WidgetPtr carWaysPage(tk::BuildContext& context);
tk::WidgetPtr webHandoffPage(tk::BuildContext& context);
tk::WidgetPtr myShopsPage(tk::BuildContext& context);
tk::WidgetPtr deleteAccountPage(tk::BuildContext& context);
tk::WidgetPtr remindersPage(tk::BuildContext& context);
tk::WidgetPtr repairsPage(tk::BuildContext& context);
tk::WidgetPtr documentsPage(tk::BuildContext& context);
// A repair case, from the owner's side or the workshop's.
tk::WidgetPtr casePage(tk::BuildContext& context, qint64 caseId, bool workshopSide);
tk::WidgetPtr placeJobPage(tk::BuildContext& context, qint64 jobId);
tk::WidgetPtr deskMailPage(tk::BuildContext& context);

// The product's web pages.

// Pushes `page` on the context's navigator and waits until it is closed; the
// result is not used. Does nothing when the context is gone.
rt::Task<void> pushPage(tk::ContextRef context, tk::WidgetPtr page);
// The same, started without waiting.
void openPage(tk::BuildContext& context, tk::WidgetPtr page);

}  // namespace mer
