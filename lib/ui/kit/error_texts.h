#pragma once
// One sentence in the user's language for any failure that a service call,
// the desk layer or the catalog sync raises; snack messages, error panels and
// retry cards show it. A server's code is never shown as it is.
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/service/run_context.h"
#include "lib/l10n/app_localizations.h"

#include <QString>
#include <exception>

namespace tk {
class BuildContext;
}

namespace mer {

// The text of a service error code ("not_found", "phone_taken", ...); an
// empty or unknown code gives errServer.
QString errorCodeText(const AppLocalizations& l, const QString& code);

// A NetworkException (of any kind) gives errOffline, an ApiException the text
// of its code, anything else errServer.
QString errorText(const AppLocalizations& l, const std::exception& error);
QString errorText(const AppLocalizations& l, std::exception_ptr error);
QString ownerErrorText(tk::BuildContext& context, const std::exception& error);
QString ownerErrorText(tk::BuildContext& context, std::exception_ptr error);

// For the workshop desk: DeskNeedsNet gives deskOffNeedsNet; DeskQueued (a
// write saved here that goes once the connection is back) deskQueuedDone; a
// "shop_says" ApiException with a message shows that message as it stands
// (the workshop's server side wrote it for the user); otherwise errorText.
QString shopErrorText(const AppLocalizations& l, const std::exception& error);
QString shopErrorText(const AppLocalizations& l, std::exception_ptr error);
// For the workshop desk, after a write of `run` answered: `done`, which says
// it was done, or deskQueuedDone when the desk kept the write to send once
// the connection is back (it is saved here, not sent yet).
QString shopDoneText(const AppLocalizations& l, const RunContext& run, const QString& done);

// For the owner's side, after a change was stored in the car's log or book:
// `done`, or recSavedQueued while the program is offline (the change is kept
// on this device and goes once the connection is back).
QString ownerDoneText(const AppLocalizations& l, bool online, const QString& done);

// The failure of a catalog sync.
QString syncErrorText(const AppLocalizations& l, SyncOutcome outcome);

}  // namespace mer
