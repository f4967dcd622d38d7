#pragma once
// Telling a customer that the car is ready: the message (the service's own
// when it prepared one), the WhatsApp link it opens with, and the sheet that
// shows the message and hands it to WhatsApp or to the share sheet. Nothing
// is sent or recorded by the program itself.
#include "lib/core/records/workshop_links.h"
#include "lib/core/workshop/shop_links.h"
#include "lib/l10n/app_localizations.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace mer {

// A place whose rights hold "jobs", and a job with a customer name or phone.
bool canTell(const std::optional<MyPlace>& place, const PlaceJob& job);
// The service's prepared text, else a greeting (with a name) and the ready
// line naming the car (else the job number) and the place.
QString tellText(const AppLocalizations& l, const PlaceJob& job, const QString& placeName);
// The service's chat link when it is one, else the chat link of the job's
// phone with the message; none without a usable number.
std::optional<QUrl> tellUri(const PlaceJob& job, const QString& message);

// Opens the sheet over the calling page; completes when it closes.
rt::Task<void> tellCustomer(tk::ContextRef context, PlaceJob job, bool justReady = false);

}  // namespace mer
